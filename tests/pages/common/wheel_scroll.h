#pragma once
// Scrolling as a user does: notches of the mouse wheel over a flickable,
// then a wait until it rests.
#include "support/wait_until.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

namespace tovra::test {

inline void scrollDownWithWheel(QQuickWindow& window, QQuickItem* flickable, int notches)
{
    const QPointF at = flickable->mapToScene(QPointF(flickable->width() / 2, flickable->height() / 2));
    for (int i = 0; i < notches; ++i) {
        QWheelEvent wheel(at, window.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(&window, &wheel);
        QTest::qWait(16);
    }
    waitUntil([&] { return !flickable->property("moving").toBool(); });
    QTest::qWait(50);
}

} // namespace tovra::test
