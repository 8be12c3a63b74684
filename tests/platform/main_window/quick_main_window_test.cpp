/*
 * Drives a real QQuickWindow through QuickMainWindow and Render and watches the window, the
 * signals and the frames drawn. QuickMainWindow places, shows, hides and closes the window, and
 * Render stops and restarts its drawing; the two are tied together, so hiding also leads to a
 * pause. Window, Render and QuickMainWindow are created in that order, as each later one refers to
 * the earlier ones, and they go away in reverse. Operations that return a task are run to their
 * end with runTask before the result is checked.
 */
#include "platform/desktop/desktop_objects.h"
#include "platform/main_window/quick_main_window.h"
#include "platform/main_window/render.h"
#include "platform/main_window/window_placement.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace std::chrono_literals;
using tovra::test::runTask;
using tovra::test::waitUntil;

namespace tovra::platform {
namespace {

// Lets time pass with the event loop running, so that timers fire and frames can be drawn. It is
// for showing that something does not happen; waitUntil serves for things that should.
void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

constexpr QPoint pointer{100, 100};

TEST(QuickMainWindowTest, OpensWhereTheSavedGeometrySaysWithTheDisplaysAttachedNow)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A position set before init, so that finding it afterwards means init did not move the
    // window.
    const QPoint untouched(7, 9);
    // The optional always holds a point here, because one display area is passed and a pointer
    // outside it falls back to that area.
    const auto centred = [&](QSize size) { return *centredUnderPointer(size, {screen}, pointer); };
    struct Case {
        const char* name;
        WindowPlacement saved;
        QSize size;
        QPoint position;
    };
    // The stored fields are named top and left while QPoint takes x first, so top 50 and left 100
    // become (100, 50). In the bottom-right row the window starts at (-700, -600) and ends at
    // (100, 50), which is on the display and enough to keep the position.
    const Case cases[] = {
        {"nothing stored", WindowPlacement{}, {840, 680}, centred({840, 680})},
        {"too small", {.width = 500, .height = 400, .top = {}, .left = {}}, {760, 620}, centred({760, 620})},
        {"at (0, 0)", {.width = 900, .height = 700, .top = 0.0, .left = 0.0}, {900, 700}, centred({900, 700})},
        {"top-left on a display", {.width = 800, .height = 650, .top = 50.0, .left = 100.0}, {800, 650}, {100, 50}},
        {"bottom-right on a display",
         {.width = 800, .height = 650, .top = -600.0, .left = -700.0},
         {800, 650},
         {-700, -600}},
        {"on no display", {.width = 800, .height = 650, .top = 5000.0, .left = 5000.0}, {800, 650}, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QQuickWindow window;
        window.setPosition(untouched);
        Render render(&window);
        QuickMainWindow main(&window, render, [] { return pointer; });
        runTask(main.init(c.saved));
        EXPECT_EQ(window.size(), c.size);
        EXPECT_EQ(window.position(), c.position);
        EXPECT_EQ(window.minimumSize(), QSize(760, 620));
        EXPECT_TRUE(window.flags() & Qt::FramelessWindowHint);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(desktopObjects().window(), &main);
    }
    // Each QuickMainWindow was destroyed at the end of its round, and the shared desktop objects
    // must not keep a pointer to it.
    EXPECT_EQ(desktopObjects().window(), nullptr);
}

TEST(QuickMainWindowTest, AClosePreventedIsRefusedAndReportedOnlyTheExitPathCloses)
{
    QQuickWindow window;
    Render render(&window);
    QuickMainWindow main(&window, render, [] { return pointer; });
    QSignalSpy requests(&main, &QuickMainWindow::closeRequested);
    QSignalSpy moves(&main, &QuickMainWindow::moved);
    QSignalSpy resizes(&main, &QuickMainWindow::resized);
    runTask(main.init({}));
    // Placing the window is not the user's move.
    QCoreApplication::processEvents();
    EXPECT_EQ(moves.count(), 0);
    EXPECT_EQ(resizes.count(), 0);

    // close() returns false when the close event is not accepted. The window stays up and the wish
    // to close only comes out as closeRequested.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(requests.count(), 1);

    window.setPosition(30, 40);
    ASSERT_TRUE(waitUntil([&] { return moves.count() > 0; }));
    // The last signal is checked, not the first, since one change may be reported in several
    // steps.
    EXPECT_EQ(moves.last().at(0).toPoint(), QPoint(30, 40));
    window.resize(800, 700);
    ASSERT_TRUE(waitUntil([&] { return resizes.count() > 0; }));
    EXPECT_EQ(resizes.last().at(0).toSize(), QSize(800, 700));

    runTask(main.close());
    EXPECT_FALSE(window.isVisible());
    // Still 1: closing through main.close() goes through without asking again.
    EXPECT_EQ(requests.count(), 1);
}

TEST(QuickMainWindowTest, HiddenToTheTrayItLeavesTheTaskbarAndShownItIsBack)
{
    QQuickWindow window;
    Render render(&window);
    QuickMainWindow main(&window, render, [] { return pointer; });
    runTask(main.init({}));
    EXPECT_TRUE(main.onTaskbar());

    // Twice each: hiding a hidden window or showing a shown one changes
    // nothing more.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        runTask(main.hide());
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(main.onTaskbar());
        // The window type is a group of overlapping bits, and Qt::Tool contains the Qt::Window
        // bit. Only a comparison under the mask tells the two apart.
        EXPECT_EQ(window.flags() & Qt::WindowType_Mask, Qt::Tool);
        runTask(main.hide());
        EXPECT_FALSE(main.onTaskbar());

        runTask(main.show());
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(main.onTaskbar());
        EXPECT_EQ(window.flags() & Qt::WindowType_Mask, Qt::Window);
        // The window's own flags survive the round trip.
        EXPECT_TRUE(window.flags() & Qt::FramelessWindowHint);
        EXPECT_TRUE(window.flags() & Qt::WindowMaximizeButtonHint);
    }

    // Minimised is still on the taskbar; shown from there, too.
    window.showMinimized();
    EXPECT_TRUE(main.onTaskbar());
    runTask(main.show());
    EXPECT_TRUE(main.onTaskbar());
    EXPECT_TRUE(window.isVisible());
}

// A window with a busy indicator, which asks for frames all the time.
struct BusyWindow {
    BusyWindow()
    {
        window.resize(200, 200);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nRectangle { width: 50; height: 50; color: \"red\"\n"
                          "  RotationAnimation on rotation { from: 0; to: 360; duration: 400;"
                          " loops: Animation.Infinite; running: true } }",
                          QUrl());
        // The unique_ptr owns the item, as setParentItem sets only the visual parent. Members are
        // destroyed in reverse order, so the spinner goes before the window and the engine it was
        // created by.
        spinner.reset(qobject_cast<QQuickItem*>(component.create()));
        spinner->setParentItem(window.contentItem());
        // Counts frames that were really presented, not requests for them.
        QObject::connect(&window, &QQuickWindow::frameSwapped, [this] { ++frames; });
    }
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> spinner;
    int frames = 0;
};

TEST(RenderTest, HiddenOrMinimisedStopsDrawingAfterTheDelayAndAnythingThatResumesDrawsAtOnce)
{
    BusyWindow busy;
    Render render(&busy.window, 200ms);
    QuickMainWindow main(&busy.window, render, [] { return pointer; });
    runTask(main.init({}));
    // Drawing must have begun, or the later checks that no frame arrives would pass on a window
    // that never drew.
    ASSERT_TRUE(waitUntil([&] { return busy.frames >= 3; })) << "the window does not draw";

    // Minimised: paused after the delay, then no frame while the indicator runs.
    busy.window.showMinimized();
    render.pause();
    EXPECT_TRUE(render.isPausePending());
    spin(100);
    render.pause(); // a second request keeps the first one's time
    // Only about 100 of the 200 ms have passed, so the pause is still pending.
    EXPECT_FALSE(render.isPaused());
    ASSERT_TRUE(waitUntil([&] { return render.isPaused(); }, std::chrono::seconds(20)));
    // A held request shows that the filter is now catching them, so the frame count taken next no
    // longer includes a late frame.
    ASSERT_TRUE(waitUntil([&] { return render.heldRequests() >= 1; }));
    const int atPause = busy.frames;
    busy.spinner->update();
    spin(300);
    EXPECT_EQ(busy.frames, atPause);
    // One request was held before the count was taken, and the running animation and update() must
    // have added at least one more.
    EXPECT_GE(render.heldRequests(), 2);

    // Focus, hover or the tray: a frame at once.
    render.resume();
    EXPECT_FALSE(render.isPaused());
    EXPECT_TRUE(waitUntil([&] { return busy.frames > atPause; }, std::chrono::seconds(20)));

    // Minimised and restored within the delay: never paused.
    render.pause();
    spin(100);
    render.resume();
    // Together with the 100 ms before, this goes well past the 200 ms delay, so a timer that
    // resume() had failed to cancel would have fired by now.
    spin(300);
    EXPECT_FALSE(render.isPaused());
    EXPECT_FALSE(render.isPausePending());

    // A tray entry draws now and pauses again after the delay.
    render.active();
    EXPECT_TRUE(render.isPausePending());
    EXPECT_TRUE(waitUntil([&] { return render.isPaused(); }, std::chrono::seconds(20)));

    // Hidden through the window: the same pause; shown: drawing again.
    render.resume();
    runTask(main.hide());
    EXPECT_FALSE(busy.window.isVisible());
    // The test does not call pause() here; hide() has to start the delay itself.
    EXPECT_TRUE(waitUntil([&] { return render.isPaused(); }, std::chrono::seconds(20)));
    runTask(main.show());
    EXPECT_FALSE(render.isPaused());
    EXPECT_TRUE(busy.window.isVisible());
}

} // namespace
} // namespace tovra::platform
