/*
 * Checks that RenderPauseFilter, attached to a window, holds back its update requests while paused
 * and lets drawing go on after resume(). An endless animation supplies the requests, frameSwapped
 * counts the frames that got through, and heldRequests() counts those that did not. The steps
 * depend on their order: the window must be drawing first, and the frame count is taken only after
 * a request has been held.
 */
#include "platform/main_window/render_pause_filter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tovra::platform {
namespace {

// The condition is asked once more at the end, so one that comes true during the last turn of the
// loop still counts.
bool waitUntil(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

TEST(RenderPauseFilterTest, PausedNoFrameIsDrawnWhileAnAnimationRunsAndResumeDrawsAtOnce)
{
    QQmlEngine engine;
    QQuickWindow window;
    window.resize(200, 200);
    QQmlComponent component(&engine);
    // A busy indicator: it asks for a frame all the time.
    component.setData("import QtQuick\nRectangle { width: 50; height: 50; color: \"red\"\n"
                      "  RotationAnimation on rotation { from: 0; to: 360; duration: 400;"
                      " loops: Animation.Infinite; running: true } }",
                      QUrl());
    std::unique_ptr<QQuickItem> spinner(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(spinner) << component.errorString().toStdString();
    // Sets only the visual parent; the unique_ptr remains the owner and removes the item before
    // the window goes.
    spinner->setParentItem(window.contentItem());
    int frames = 0;
    QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { ++frames; });
    window.show();
    ASSERT_TRUE(waitUntil([&] { return frames >= 3; })) << "the window does not draw";

    RenderPauseFilter filter(&window);
    filter.pause();
    // Once a request has been held, no frame is on its way any more.
    ASSERT_TRUE(waitUntil([&] { return filter.heldRequests() >= 1; }));
    const int atHold = frames;
    const int held = filter.heldRequests();
    // The animation keeps asking while nothing is drawn.
    window.requestUpdate();
    spinner->update();
    // Waiting for a further held request proves that the animation or the calls above did ask.
    // Without it, an unchanged frame count could just mean that nobody wanted a frame.
    ASSERT_TRUE(waitUntil([&] { return filter.heldRequests() >= held + 1; }));
    EXPECT_EQ(frames, atHold);

    filter.resume();
    EXPECT_FALSE(filter.isPaused());
    EXPECT_TRUE(waitUntil([&] { return frames > atHold; }, 20000));
    // And it keeps drawing.
    EXPECT_TRUE(waitUntil([&] { return frames > atHold + 2; }));
}

} // namespace
} // namespace tovra::platform
