/*
 * Checks how window events and settings changes become stored window properties, paused drawing,
 * saved settings and autostart calls. Each test emits the signals of *main, or acts on the real
 * window, and reads the outcome from the container, the renderer, the saved settings or a recorded
 * list. The manager is built on the base fixture's objects before initShown() runs and is
 * destroyed before they are. Outcomes that arrive later are awaited with waitUntil; the others
 * must hold once the signal returns.
 */
#include "managers/window_manager.h"
#include "providers/settings_cells.h"
#include "window/window_fixture.h"

#include <QTest>

#include <gtest/gtest.h>

namespace tovra::test {
namespace {

class WindowManagerTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        manager = std::make_unique<WindowManager>(*container, *main, render, &ext,
                                                  [this](bool enabled) { autoLaunch.append(enabled); });
        initShown();
    }
    void TearDown() override
    {
        manager.reset();
        WindowFixture::TearDown();
    }
    std::unique_ptr<WindowManager> manager;
    // Records the value of each autostart call in order, so repeats show up too.
    QList<bool> autoLaunch;
};

TEST_F(WindowManagerTest, AMoveKeepsOnlyTopAndLeftAResizeOnlyWidthAndHeight)
{
    container->set(windowSettingProvider(), WindowProps{.width = 900, .height = 700, .top = 5.0, .left = 6.0});
    Q_EMIT main->moved(QPoint(30, 40));
    // The point (30, 40) becomes left 30 and top 40; the size stays 900 by 700.
    EXPECT_EQ(container->read(windowSettingProvider()),
              (WindowProps{.width = 900, .height = 700, .top = 40.0, .left = 30.0}));
    Q_EMIT main->resized(QSize(800, 650));
    EXPECT_EQ(container->read(windowSettingProvider()),
              (WindowProps{.width = 800, .height = 650, .top = 40.0, .left = 30.0}));

    // And from the real window.
    window.setPosition(50, 60);
    ASSERT_TRUE(waitUntil([&] { return container->read(windowSettingProvider()).left == 50.0; }));
    EXPECT_EQ(container->read(windowSettingProvider()),
              (WindowProps{.width = 800, .height = 650, .top = 60.0, .left = 50.0}));
}

TEST_F(WindowManagerTest, ACloseRequestWithMinimizeOnExitHidesToTheTrayAndSavesTheSettings)
{
    container->update(appSettingProvider(), [](AppSettingProps p) {
        p.minimizeOnExit = true;
        return p;
    });
    ASSERT_TRUE(window.isVisible());
    window.close(); // the system's close button
    ASSERT_TRUE(waitUntil([&] { return !window.isVisible(); }));
    // Not awaited: the settings must already be saved when the window disappears.
    EXPECT_TRUE(savedConfig().has_value());
    // Hidden: drawing pauses after the delay.
    EXPECT_TRUE(waitUntil([&] { return render.isPaused(); }, std::chrono::seconds(20)));
    runTask(main->show());
    EXPECT_FALSE(render.isPaused());
}

TEST_F(WindowManagerTest, MinimiseSavesAndPausesFocusAndRestoreResume)
{
    Q_EMIT main->minimized();
    EXPECT_TRUE(render.isPausePending());
    ASSERT_TRUE(waitUntil([&] { return render.isPaused(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(waitUntil([&] { return savedConfig().has_value(); }, std::chrono::seconds(20)));
    Q_EMIT main->restored();
    EXPECT_FALSE(render.isPaused());

    Q_EMIT main->minimized();
    // Focus arrives while the pause is still pending, so it has to cancel the delay and not just
    // resume drawing.
    Q_EMIT main->focused();
    EXPECT_FALSE(render.isPausePending());
    EXPECT_FALSE(render.isPaused());
}

TEST_F(WindowManagerTest, TheAutostartSettingIsAppliedOnceAfterABurstOfChanges)
{
    for (bool on : {true, false, true})
        container->update(appSettingProvider(), [on](AppSettingProps p) {
            p.autoLaunch = on;
            return p;
        });
    EXPECT_TRUE(autoLaunch.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !autoLaunch.isEmpty(); }, std::chrono::seconds(20)));
    // Leaves time for a late second call; only the last of the three values may have been applied.
    QTest::qWait(700);
    EXPECT_EQ(autoLaunch, QList<bool>{true});
}

} // namespace
} // namespace tovra::test
