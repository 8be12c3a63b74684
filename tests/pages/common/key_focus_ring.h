#pragma once
// The window's one ring of the keys as the user sees it: what it is drawn
// around, whether that lies in view, and a walk by Tab through a window.
#include "pages/tovra/brand/key_focus.h"
#include "support/quick_items.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace tovra::test {

// Adds the window's ring to a scene without the shell (the shell has its own).
inline std::unique_ptr<QQuickItem> addFocusRing(QQmlEngine& engine, QQuickWindow& window)
{
    QQmlComponent component(&engine);
    component.setData("import Tovra.Pages.Brand\nFocusRing {}", QUrl(QStringLiteral("ring.qml")));
    std::unique_ptr<QQuickItem> ring(qobject_cast<QQuickItem*>(component.create()));
    if (ring)
        ring->setParentItem(window.contentItem());
    return ring;
}

// The stop of the keys the ring is drawn around now (the control with the
// focus), the ring whole and uncut by any clip; null when no ring shows.
inline QQuickItem* ringedItem(QQuickWindow& window)
{
    QQuickItem* ring = findItem(window.contentItem(), QStringLiteral("focusRing"));
    if (!ring || !ring->isVisible() || ring->width() <= 0)
        return nullptr;
    auto* keys = qvariant_cast<pages::brand::KeyFocus*>(ring->property("keys"));
    if (!keys || !keys->target())
        return nullptr;
    const QRectF drawn = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
    QQuickItem* clip = ring->parentItem();
    const QRectF room = clip->mapRectToScene(QRectF(0, 0, clip->width(), clip->height()));
    if (!room.contains(drawn) || !drawn.contains(keys->targetRect()))
        return nullptr;
    QQuickItem* stop = window.activeFocusItem();
    while (stop && !stop->activeFocusOnTab())
        stop = stop->parentItem();
    return stop ? stop : keys->target();
}

// Whether the user sees the item whole (or, longer than its view, over half
// the view): shown, and inside the window and every list or clip it lies in.
inline bool inView(QQuickItem* item)
{
    if (!pages::brand::KeyFocus::seen(item))
        return false;
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    QRectF view(QPointF(0, 0), item->window()->size());
    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
        if (up->clip() || up->inherits("QQuickFlickable"))
            view &= up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
    }
    const QRectF shown = view.adjusted(-0.5, -0.5, 0.5, 0.5);
    if (rect.height() <= view.height())
        return shown.contains(rect);
    return shown.left() <= rect.left() && shown.right() >= rect.right()
           && (shown & rect).height() >= view.height() / 2;
}

// A name for the item in messages: its object name, else its type.
inline QString itemName(const QQuickItem* item)
{
    if (!item)
        return QStringLiteral("<none>");
    return item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : item->objectName();
}

} // namespace tovra::test
