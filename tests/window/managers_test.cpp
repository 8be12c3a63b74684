/*
 * Checks how the text scale is chosen and how the application's state and the pointer drive
 * permission checks, drawing and the IP check. The scale is tested first as a plain function, then
 * through a ThemeManager that follows changes made in the state container. The other tests show a
 * real window, pause its rendering and see what wakes it. Work put off to the next frame runs only
 * when a test calls frames.frame(), so the state before and after that frame can be compared.
 */
#include "managers/app_state_manager.h"
#include "managers/theme_manager.h"
#include "models/setting_props.h"
#include "providers/app_state_cells.h"
#include "providers/network_detection.h"
#include "providers/settings_cells.h"
#include "window_fixture.h"

#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace tovra::test {
namespace {

TEST(ThemeManagerScaleTest, TheSettingWhenOnElseThePlatformFactorWithin08And14)
{
    struct Case {
        TextScale setting;
        double platform;
        double renders;
    };
    // An enabled setting of 2.0 is cut to 1.4 and one of 0.5 raised to 0.8. When disabled, the
    // setting's own number is ignored: 2.0 with a platform factor of 1.5 gives 1.4, from the 1.5.
    const Case cases[] = {
        {{.enable = true, .scale = 2.0}, 1.0, 1.4},  {{.enable = true, .scale = 0.5}, 1.0, 0.8},
        {{.enable = false, .scale = 2.0}, 1.5, 1.4}, {{.enable = false, .scale = 0.5}, 1.0, 1.0},
        {{.enable = true, .scale = 1.2}, 1.5, 1.2},  {{.enable = false, .scale = 1.0}, 0.5, 0.8},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(effectiveTextScale(c.setting, c.platform), c.renders)
            << c.setting.enable << " " << c.setting.scale << " " << c.platform;
}

using ManagersTest = WindowFixture;

TEST_F(ManagersTest, TheThemeManagerFollowsTheSettingAndAsksThePlatformOnce)
{
    int asked = 0;
    ThemeManager theme(*container, [&] {
        ++asked;
        return 1.5;
    });
    EXPECT_DOUBLE_EQ(theme.textScale(), 1.4);
    container->update(themeSettingProvider(), [](ThemeProps p) {
        p.textScale = {.enable = true, .scale = 0.5};
        return p;
    });
    EXPECT_DOUBLE_EQ(theme.textScale(), 0.8);
    container->update(themeSettingProvider(), [](ThemeProps p) {
        p.textScale.enable = false;
        return p;
    });
    // The 0.5 is still stored but no longer enabled, so the platform's 1.5 counts again, cut to
    // 1.4. The factor is remembered from the first call, as the count below shows.
    EXPECT_DOUBLE_EQ(theme.textScale(), 1.4);
    EXPECT_EQ(asked, 1);
}

TEST_F(ManagersTest, BecomingActiveChecksPermissionsDrawsAndChecksTheIpOnlyWithNoneHeld)
{
    int permissionChecks = 0;
    AppStateManager manager(
        *container, render, frames, [&] { ++permissionChecks; }, &window);
    initShown();
    // Showing the window makes the application active once; that is not what
    // this test is after.
    waitUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; },
              std::chrono::milliseconds(500));
    permissionChecks = 0;
    // Runs what the showing may have left for the next frame, so it cannot be counted as this
    // test's own.
    frames.frame();
    render.pause();
    ASSERT_TRUE(waitUntil([&] { return render.isPaused(); }, std::chrono::milliseconds(2000)));
    // The handle is not used again; it keeps the counter's cell held until the test ends, while
    // its value is compared with the starting one.
    const auto held = container->hold(checkIpNumProvider());
    const qint64 checks = container->read(checkIpNumProvider());

    manager.onApplicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(permissionChecks, 0);
    EXPECT_TRUE(render.isPaused());

    manager.onApplicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(permissionChecks, 1);
    // Checked without waiting: drawing resumes within the call itself, unlike the IP check.
    EXPECT_FALSE(render.isPaused());
    // The IP check waits for the next frame; no IP is held, so it runs.
    EXPECT_EQ(container->read(checkIpNumProvider()), checks);
    EXPECT_FALSE(frames.pending.isEmpty());
    // No IP held and no check running: the frame starts one.
    container->set(networkDetectionProvider(), NetworkDetectionState{});
    frames.frame();
    EXPECT_EQ(container->read(checkIpNumProvider()), checks + 1);

    // With an IP held, becoming active checks nothing.
    container->set(networkDetectionProvider(), NetworkDetectionState{.isLoading = false, .ipInfo = IpInfo{}});
    manager.onApplicationStateChanged(Qt::ApplicationActive);
    frames.frame();
    EXPECT_EQ(container->read(checkIpNumProvider()), checks + 1);
    // One for each of the two Active calls since the reset; the held IP stops the IP check but not
    // this one.
    EXPECT_EQ(permissionChecks, 2);
}

TEST_F(ManagersTest, AHoverOverTheWindowDrawsAgain)
{
    // Not named again, but it must outlive the mouse move, as it is what reacts to it.
    AppStateManager manager(*container, render, frames, {}, &window);
    initShown();
    // Paused only after the showing has settled, since becoming active also resumes drawing and
    // would hide whether the hover did.
    render.pause();
    ASSERT_TRUE(waitUntil([&] { return render.isPaused(); }, std::chrono::milliseconds(2000)));
    QTest::mouseMove(&window, QPoint(50, 50));
    EXPECT_TRUE(waitUntil([&] { return !render.isPaused(); }, std::chrono::milliseconds(1000)));
}

} // namespace
} // namespace tovra::test
