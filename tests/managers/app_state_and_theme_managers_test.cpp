/*
 * Checks the two managers that connect the window and the platform with the application's cells.
 * ThemeManager works out the text scale and the top inset and rebuilds the theme and its
 * measurements in the global state; AppStateManager turns palette changes, activation, hovering
 * and counter cells into updates, checks and drawing. The fixture supplies the container, the
 * window, the render control and a frame queue that the tests run by hand. Work put off to the
 * next frame is therefore checked twice, before and after frames.frame().
 */
#include "common/debouncer.h"
#include "managers/app_state_manager.h"
#include "managers/theme_manager.h"
#include "models/setting_props.h"
#include "providers/app_state_cells.h"
#include "providers/global_state.h"
#include "providers/network_detection.h"
#include "providers/settings_cells.h"
#include "views/display_helpers.h"
#include "window/window_fixture.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tovra::test {
namespace {

// The setting replaces the platform factor when it is on and is ignored when it is off; the result
// is then limited to 0.8 to 1.4. With the setting on at 1.2 and a platform factor of 1.5 the
// result is 1.2, and with it off the same platform gives 1.4.
TEST(ThemeManagerScaleTest, TheSettingWhenOnElseThePlatformFactorWithin08And14)
{
    struct Case {
        TextScale setting;
        double platform;
        double renders;
    };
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

// The platform factor is read once and remembered, so switching the setting on and off again
// returns to the remembered value without another question.
TEST_F(ManagersTest, TheThemeManagerFollowsTheSettingAndAsksThePlatformOnce)
{
    int asked = 0;
    ThemeManager theme(*container, [&] {
        ++asked;
        return 1.5;
    });
    // The platform's 1.5 is cut to the upper limit of 1.4.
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
    // Turning the setting off leaves its stored 0.5 in place, but that value no longer counts.
    EXPECT_DOUBLE_EQ(theme.textScale(), 1.4);
    EXPECT_EQ(asked, 1);
}

// The desktop's scale, while the setting is off, is read again when the
// view's screen changes it: the next build is at the new scale.
TEST_F(ManagersTest, TheThemeManagerFollowsTheScaleOfTheViewsScreen)
{
    double desktop = 1.0;
    // The callback returns the variable by reference capture, so a later change to desktop is what
    // the manager sees when it asks again.
    ThemeManager theme(*container, [&] { return desktop; });
    theme.followView(&window);
    ASSERT_NE(window.screen(), nullptr);
    EXPECT_DOUBLE_EQ(theme.textScale(), 1.0);
    desktop = 1.5;
    // Stands in for a real change of the desktop scale. The variable must be changed first,
    // because the manager reads it in response to the signal.
    Q_EMIT window.screen()->logicalDotsPerInchChanged(144);
    EXPECT_DOUBLE_EQ(theme.textScale(), 1.4);
    // The new factor must also reach the theme in the global state, not just the manager's own
    // value.
    EXPECT_DOUBLE_EQ(globalState().theme().textScale(), 1.4);
    desktop = 0.5;
    Q_EMIT window.screen()->logicalDotsPerInchChanged(48);
    EXPECT_DOUBLE_EQ(theme.textScale(), 0.8);
    // With the setting on, the desktop's scale does not count.
    container->update(themeSettingProvider(), [](ThemeProps p) {
        p.textScale = {.enable = true, .scale = 1.2};
        return p;
    });
    desktop = 1.5;
    Q_EMIT window.screen()->logicalDotsPerInchChanged(144);
    EXPECT_DOUBLE_EQ(theme.textScale(), 1.2);
}

// Scheme and scale have different owners: the manager replaces the scale and must carry the scheme
// over from the theme already in force.
TEST_F(ManagersTest, EachThemeSettingsChangeIsANewThemeBuildAtTheScaleKeepingTheScheme)
{
    DisplayScheme dark;
    dark.dark = true;
    dark.primary = QColor(100, 200, 50);
    // The theme is built before the manager exists, so there is a scheme that its first build
    // could lose.
    globalState().buildTheme(dark, 1.0);
    DisplayHelpers display(globalState());
    // Connected before the manager is made, so the build in its constructor counts as the first
    // signal. The two spies on the manager itself can be connected only afterwards and start at
    // zero.
    QSignalSpy displayed(&display, &DisplayHelpers::themeChanged);

    ThemeManager theme(*container, [] { return 1.5; });
    QSignalSpy measured(&theme, &ThemeManager::measureChanged);
    QSignalSpy scaled(&theme, &ThemeManager::textScaleChanged);
    EXPECT_DOUBLE_EQ(globalState().theme().textScale(), 1.4);
    EXPECT_DOUBLE_EQ(globalState().measure().textScale(), 1.4);
    EXPECT_EQ(globalState().theme().scheme(), dark) << "the scheme is not the theme manager's";
    EXPECT_DOUBLE_EQ(display.textScaleFactor(), 1.4);
    EXPECT_EQ(displayed.count(), 1);
    const double tallLine = theme.bodyMediumHeight();
    EXPECT_DOUBLE_EQ(tallLine, globalState().measure().bodyMediumHeight());

    // A change that leaves the scale: still a new build, caches empty.
    Measure* before = &globalState().measure();
    // The height read above left a layout in the cache, so the zero expected after the rebuild
    // means something.
    EXPECT_GT(before->layoutCount(), 0);
    container->update(themeSettingProvider(), [](ThemeProps p) {
        p.pureBlack = !p.pureBlack;
        return p;
    });
    // The measurements were replaced, so measureChanged fires although the scale is still 1.4,
    // while textScaleChanged stays silent.
    EXPECT_EQ(measured.count(), 1);
    EXPECT_EQ(scaled.count(), 0);
    EXPECT_EQ(displayed.count(), 2);
    // Read before any new measurement, which would fill the cache again.
    EXPECT_EQ(globalState().measure().layoutCount(), 0);
    EXPECT_NE(&globalState().measure(), before);

    container->update(themeSettingProvider(), [](ThemeProps p) {
        p.textScale = {.enable = true, .scale = 0.5};
        return p;
    });
    EXPECT_EQ(scaled.count(), 1);
    EXPECT_DOUBLE_EQ(display.textScaleFactor(), 0.8);
    // At scale 0.8, ap(16) gives 14.4, halfway between 16 and 16 x 0.8 = 12.8, so this size takes
    // on half of the change in text scale.
    EXPECT_DOUBLE_EQ(display.ap(16), 14.4);
    EXPECT_LT(theme.bodyMediumHeight(), tallLine);
    EXPECT_EQ(globalState().theme().scheme(), dark);
}

// The limit itself is still accepted: 30 % of 620 is 186, so 186 stays and 186.5 becomes 20. A
// view of height 0 has a limit of 0, so an inset of 10 is over it and also gives 20.
TEST(ThemeManagerInsetTest, ATopInsetOverThirtyPercentOfTheViewCountsAs20)
{
    struct Case {
        double inset;
        double viewHeight;
        double laidOut;
    };
    const Case cases[] = {{0, 620, 0}, {24, 620, 24}, {186, 620, 186}, {186.5, 620, 20}, {500, 620, 20}, {10, 0, 20}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(effectiveTopInset(c.inset, c.viewHeight), c.laidOut) << c.inset << " of " << c.viewHeight;
}

// Covers two things that hang on the view's size: the cell, which is written in the next frame,
// and the top inset, which is weighed against the height. At 640 the limit is 192 and an inset of
// 190 passes; at 620 it is 186 and the same 190 counts as 20.
TEST_F(ManagersTest, TheViewSizeReachesItsCellAfterTheNextFrameOnEveryResize)
{
    ThemeManager theme(*container, [] { return 1.0; });
    QSignalSpy insets(&theme, &ThemeManager::topInsetChanged);
    theme.setSystemTopInset(190);
    EXPECT_DOUBLE_EQ(theme.topInset(), 190) << "no view to weigh it against yet";

    window.resize(800, 640);
    theme.followView(&window);
    EXPECT_EQ(container->read(viewSizeProvider()), QSizeF(0, 0)) << "not before the frame";
    EXPECT_DOUBLE_EQ(theme.topInset(), 190) << "not over 30 % of 640";
    frames.frame();
    EXPECT_EQ(container->read(viewSizeProvider()), QSizeF(800, 640));

    initShown();
    frames.frame();
    // The size is read back and not assumed, since showing a window may give it another size than
    // the one requested.
    const QSizeF shown = container->read(viewSizeProvider());
    EXPECT_EQ(shown, QSizeF(window.size()));
    window.resize(shown.width() + 100, 620);
    // The resize arrives through the event loop, so the test waits until it has queued work for a
    // frame before checking that the cell is still unchanged.
    ASSERT_TRUE(waitUntil([&] { return !frames.pending.isEmpty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(container->read(viewSizeProvider()), shown);
    frames.frame();
    EXPECT_EQ(container->read(viewSizeProvider()), QSizeF(shown.width() + 100, 620));
    EXPECT_DOUBLE_EQ(theme.topInset(), 20) << "190 is over 30 % of 620";
    theme.setSystemTopInset(30);
    EXPECT_DOUBLE_EQ(theme.topInset(), 30);
    // The three changes are to 190, to 20 and to 30. Following the view at 640 left the value
    // alone and gave no signal.
    EXPECT_EQ(insets.count(), 3);
}

TEST_F(ManagersTest, APaletteChangeRecordsThePlatformBrightnessAfterTheNextFrame)
{
    AppStateManager manager(*container, render, frames, {}, &window);
    initShown();
    // Runs the work queued by start-up, so that the brightness read next is settled and later
    // frames carry just the palette change.
    frames.frame();
    const Brightness before = container->read(systemBrightnessProvider());
    // Picks the opposite of the recorded brightness, so the test sees a real change whichever one
    // the platform began with.
    colours.dark = before != Brightness::dark;
    const Brightness after = colours.dark ? Brightness::dark : Brightness::light;

    // The palette belongs to the whole application, so it is kept here and put back at the end for
    // the tests that follow.
    const QPalette original = QGuiApplication::palette();
    QPalette changed = original;
    changed.setColor(QPalette::Window, colours.dark ? QColor(20, 20, 20) : QColor(240, 240, 240));
    QGuiApplication::setPalette(changed);
    // Delivers the events of the palette change, which queue the work for the frame.
    QCoreApplication::processEvents();
    EXPECT_EQ(container->read(systemBrightnessProvider()), before) << "not before the frame";
    frames.frame();
    EXPECT_EQ(container->read(systemBrightnessProvider()), after);
    QGuiApplication::setPalette(original);
}

// Both kinds of work go through the shared debouncer, so a pending tag is the sign that a change
// was noticed. The test has to let pending work finish between steps, or an old request would pass
// for a new one.
TEST_F(ManagersTest, TheIpCheckAndTheGroupsRefreshFollowTheirCells)
{
    AppStateManager manager(*container, render, frames, {});
    const auto settle = [] {
        return waitUntil([] {
            return !debouncer().isPending(FunctionTag::checkIp) && !debouncer().isPending(FunctionTag::updateGroups);
        });
    };
    ASSERT_TRUE(settle());
    // The later step removes this card to stop the checks, so the test needs it to be there at the
    // start.
    ASSERT_TRUE(container->read(appSettingProvider()).dashboardWidgets.contains(DashboardWidget::networkDetection));

    // Not initialised: a raised counter checks nothing.
    container->notifier(checkIpNumProvider()).add();
    EXPECT_FALSE(debouncer().isPending(FunctionTag::checkIp));
    // Finishing initialisation asks for a check by itself, without a further change of the
    // counter.
    container->set(initProvider(), true);
    EXPECT_TRUE(debouncer().isPending(FunctionTag::checkIp));
    ASSERT_TRUE(settle());
    container->notifier(checkIpNumProvider()).add();
    EXPECT_TRUE(debouncer().isPending(FunctionTag::checkIp));
    ASSERT_TRUE(settle());
    // Without the network-detection card nothing is checked.
    container->update(appSettingProvider(), [](AppSettingProps p) {
        p.dashboardWidgets.removeAll(DashboardWidget::networkDetection);
        return p;
    });
    container->notifier(checkIpNumProvider()).add();
    EXPECT_FALSE(debouncer().isPending(FunctionTag::checkIp));

    // Makes sure that nothing above asked for a groups refresh, so the pending one below can come
    // only from the sort counter.
    EXPECT_FALSE(debouncer().isPending(FunctionTag::updateGroups));
    container->notifier(sortNumProvider()).add();
    EXPECT_TRUE(debouncer().isPending(FunctionTag::updateGroups));
    ASSERT_TRUE(settle());
}

// Activation does two things at once, the permission check and the resumed drawing, and leaves the
// IP check to the next frame, where it depends on the detection state.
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
    frames.frame();
    render.pause();
    // Pausing does not have to take effect at once, so the test waits for it before relying on the
    // paused state.
    ASSERT_TRUE(waitUntil([&] { return render.isPaused(); }, std::chrono::seconds(20)));
    const auto held = container->hold(checkIpNumProvider());
    const qint64 checks = container->read(checkIpNumProvider());

    // Losing the focus triggers none of the three actions.
    manager.onApplicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(permissionChecks, 0);
    EXPECT_TRUE(render.isPaused());

    manager.onApplicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(permissionChecks, 1);
    EXPECT_FALSE(render.isPaused());
    // The IP check waits for the next frame; no IP is held, so it runs.
    EXPECT_EQ(container->read(checkIpNumProvider()), checks);
    EXPECT_FALSE(frames.pending.isEmpty());
    // No IP held and no check running: the frame starts one.
    container->set(networkDetectionProvider(), NetworkDetectionState{});
    // The state was set after the activation had been handled, so the decision is made from what
    // the cell holds when the frame runs.
    frames.frame();
    EXPECT_EQ(container->read(checkIpNumProvider()), checks + 1);

    // With an IP held, becoming active checks nothing.
    container->set(networkDetectionProvider(), NetworkDetectionState{.isLoading = false, .ipInfo = IpInfo{}});
    // An IpInfo with default fields is enough to count as held; its contents do not matter.
    manager.onApplicationStateChanged(Qt::ApplicationActive);
    frames.frame();
    EXPECT_EQ(container->read(checkIpNumProvider()), checks + 1);
    // The permission check ran on both activations, whether or not an IP was held.
    EXPECT_EQ(permissionChecks, 2);
}

// The manager is given the window so that it can notice the mouse over it. Drawing is paused
// first, because otherwise the final wait would succeed without the hover.
TEST_F(ManagersTest, AHoverOverTheWindowDrawsAgain)
{
    AppStateManager manager(*container, render, frames, {}, &window);
    initShown();
    render.pause();
    ASSERT_TRUE(waitUntil([&] { return render.isPaused(); }, std::chrono::seconds(20)));
    QTest::mouseMove(&window, QPoint(50, 50));
    EXPECT_TRUE(waitUntil([&] { return !render.isPaused(); }, std::chrono::seconds(20)));
}

} // namespace
} // namespace tovra::test
