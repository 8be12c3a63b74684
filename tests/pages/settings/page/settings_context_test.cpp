// The settings page's backends in the run's page context: the helper
// service's maintenance outlives the diagnostics pane (an action started on
// a pane the user has left still holds the guard for the pane shown next,
// that pane shows it running, and its result is shown when it ends, with or
// without a pane), the autostart messages speak the run's language, and
// the page's changes of settings are operations its context answers.
#include "pages/settings/diagnostics/fake_machine.h"
#include "pages/account/shell_gateway_fixture.h"
#include "pages/common/recording_frame.h"
#include "settings_fake_platform.h"

#include "pages/tovra/account/tovra_shell_services.h"
#include "pages/tovra/brand/shell_texts.h"
#include "pages/tovra/settings/diagnostics/diagnostics_pane_model.h"

#include "support/wait_until.h"
#include "providers/settings_cells.h"
#include "views/qml_singleton.h"

#include <QQmlEngine>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::settings;
using namespace tovra::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The settings page and its diagnostics pane, as QML makes them in the
// run's engine; gone when the user leaves them.
struct ShownPane {
    SettingsPageModel settings;
    DiagnosticsPaneModel pane;
};

// The frame's hooks of a run shown in one language.
class SpokenIn : public pages::account::FrameHooks {
public:
    explicit SpokenIn(pages::brand::TextContext context) : context_(context) {}
    pages::brand::TextContext textContext() const override { return context_; }

private:
    pages::brand::TextContext context_;
};

// The run's settings operations as a page asks for them, recorded.
class RecordedSettings : public pages::account::SettingsControl {
public:
    explicit RecordedSettings(QStringList& asked) : asked_(asked) {}
    void setThemeMode(ThemeMode mode) override { asked_.append(u"theme %1"_s.arg(int(mode))); }
    void setLocale(const QString& locale) override { asked_.append(u"locale "_s + locale); }
    void setAutoLaunchSetting(bool enabled) override { asked_.append(u"autostart %1"_s.arg(enabled)); }
    void setOverrideDns(bool enabled) override { asked_.append(u"dns %1"_s.arg(enabled)); }
    void setAllowLan(bool allow) override { asked_.append(u"lan %1"_s.arg(allow)); }
    void applyProfileDebounce() override { asked_.append(u"apply"_s); }
    QList<Rule> globalRules() override { return {}; }
    QCoro::Task<void> putRules(QList<Rule> rules) override
    {
        asked_.append(u"put %1"_s.arg(rules.size()));
        co_return;
    }
    QCoro::Task<void> putPlacedRules(PlacedRules placed) override
    {
        asked_.append(u"place %1"_s.arg(placed.written.size()));
        co_return;
    }
    QCoro::Task<void> deleteRules(QList<qint64> ids) override
    {
        asked_.append(u"delete %1"_s.arg(ids.size()));
        co_return;
    }

private:
    QStringList& asked_;
};

class SettingsContextTest : public ShellGatewayFixture {
protected:
    void SetUp() override
    {
        ShellGatewayFixture::SetUp();
        services = std::make_unique<pages::account::TovraShellServices>(*client, *sessions, frame::runFrame());
        provideSingleton(engine, *services);
        platform->sources = machine;
        platform->actionDelay = 300ms;
    }
    void TearDown() override
    {
        EXPECT_TRUE(waitUntil([&] { return platform->actionsAtOnce == 0 && machine->running == 0; }));
    }

    std::unique_ptr<ShownPane> show()
    {
        auto shown = std::make_unique<ShownPane>();
        QQmlEngine::setContextForObject(&shown->settings, engine.rootContext());
        QQmlEngine::setContextForObject(&shown->pane, engine.rootContext());
        shown->settings.setPlatform(platform);
        shown->pane.setLimits({100ms, 100ms, 100ms, 100ms, 100ms, 100ms});
        shown->pane.setSettings(&shown->settings);
        return shown;
    }
    static void repair(DiagnosticsPaneModel& pane)
    {
        pane.runAction(1, u"正在请求管理员权限修复后台服务..."_s, u"后台服务已修复"_s, u"后台服务修复失败"_s);
    }
    static void reinstall(DiagnosticsPaneModel& pane)
    {
        pane.runAction(2, u"正在请求管理员权限重装后台服务..."_s, u"后台服务已重装"_s, u"后台服务重装失败"_s);
    }

    QQmlEngine engine;
    std::unique_ptr<pages::account::TovraShellServices> services;
    std::shared_ptr<FakeSettingsPlatform> platform = std::make_shared<FakeSettingsPlatform>();
    std::shared_ptr<FakeMachine> machine = std::make_shared<FakeMachine>();
};

TEST_F(SettingsContextTest, AnActionStartedOnALeftPaneKeepsItsGuardAndShowsItsResult)
{
    const QStringList repairToasts{u"正在请求管理员权限修复后台服务..."_s, u"后台服务已修复"_s};

    // Started, then the pane is left for good: the result is still shown.
    std::unique_ptr<ShownPane> shown = show();
    repair(shown->pane);
    EXPECT_TRUE(shown->pane.actionRunning());
    shown.reset();
    ASSERT_TRUE(waitUntil([&] { return platform->toasts.size() == 2; }));
    EXPECT_EQ(platform->toasts, repairToasts);
    EXPECT_EQ(platform->kinds.last(), tovra::platform::MessageKind::success);

    // Started, left, shown again: still running there, and a second action
    // is refused until the first has ended.
    platform->toasts.clear();
    platform->actions.clear();
    shown = show();
    repair(shown->pane);
    shown.reset();
    shown = show();
    EXPECT_TRUE(shown->pane.actionRunning());
    EXPECT_EQ(shown->pane.runningAction(), 1);
    QSignalSpy collected(&shown->pane, &DiagnosticsPaneModel::collected);
    reinstall(shown->pane);
    ASSERT_TRUE(waitUntil([&] { return !shown->pane.actionRunning(); }));
    EXPECT_EQ(platform->actions, QList<int>{1}) << "the reinstall did not run beside the repair";
    EXPECT_EQ(platform->mostActionsAtOnce, 1);
    EXPECT_EQ(platform->toasts, repairToasts);
    ASSERT_TRUE(waitUntil([&] { return collected.size() == 1; })) << "the pane shown collects again";

    // Once it has ended, the next action runs.
    reinstall(shown->pane);
    ASSERT_TRUE(waitUntil([&] { return collected.size() == 2; }));
    EXPECT_EQ(platform->actions, (QList<int>{1, 2}));
    EXPECT_EQ(platform->toasts.last(), u"后台服务已重装"_s);
}

TEST_F(SettingsContextTest, TheAutostartMessagesSpeakTheRunsLanguage)
{
    using pages::brand::toTraditional;
    struct Case {
        const char* name;
        pages::brand::TextContext context;
        bool answer;
        QString shown;
    };
    const Case cases[] = {
        {"Traditional, enabled", {false, true}, true, toTraditional(u"开机自启已开启"_s)},
        {"Traditional, refused", {false, true}, false, toTraditional(u"开机自启开启失败，请检查系统权限"_s)},
        // The dictionary has no English for them: English shows the Chinese.
        {"English, enabled", {true, false}, true, u"开机自启已开启"_s},
        {"Simplified, refused", {}, false, u"开机自启开启失败，请检查系统权限"_s},
    };
    ASSERT_NE(toTraditional(u"开机自启已开启"_s), u"开机自启已开启"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services->setFrameHooks(std::make_unique<SpokenIn>(c.context));
        platform->toasts.clear();
        platform->autoLaunchAnswer = c.answer;
        std::unique_ptr<ShownPane> shown = show();
        shown->settings.toggleAutoLaunch(true);
        ASSERT_TRUE(waitUntil([&] { return !platform->toasts.isEmpty(); }));
        EXPECT_EQ(platform->toasts, QStringList{c.shown});
        ASSERT_TRUE(waitUntil([&] { return !shown->settings.autoLaunchBusy(); }));
        platform->cells().notifier(appSettingProvider()).update([](AppSettingProps app) {
            app.autoLaunch = false;
            return app;
        });
    }
}

// The page changes no cell of the run itself: each change is an operation
// of its context, and a context without them changes nothing.
TEST_F(SettingsContextTest, ThePagesChangesAreOperationsOfItsContext)
{
    StateContainer cells;
    RecordingFrame shownIn;
    shownIn.state = &cells;
    pages::account::TovraShellServices context(*client, *sessions, shownIn);
    QQmlEngine in;
    provideSingleton(in, context);
    QStringList asked;
    context.setSettings(std::make_unique<RecordedSettings>(asked));
    const ThemeMode theme = cells.read(themeSettingProvider()).themeMode;
    const PatchClashConfig patch = cells.read(patchClashConfigProvider());

    SettingsPageModel page;
    QQmlEngine::setContextForObject(&page, in.rootContext());
    page.start();
    page.setThemeMode(2);
    page.setLanguageRow(2);
    page.toggleDnsOverride();
    page.setAllowLan(!patch.allowLan);
    EXPECT_EQ(asked, (QStringList{u"theme 2"_s, u"locale en"_s, u"dns 1"_s, u"apply"_s,
                                  u"lan %1"_s.arg(!patch.allowLan), u"apply"_s}));
    EXPECT_EQ(shownIn.notices, QStringList{u"DNS 覆写已开启"_s});
    EXPECT_EQ(cells.read(themeSettingProvider()).themeMode, theme);
    EXPECT_FALSE(cells.read(overrideDnsProvider()));
    EXPECT_EQ(cells.read(patchClashConfigProvider()), patch);

    asked.clear();
    context.setSettings(nullptr);
    SettingsPageModel without;
    QQmlEngine::setContextForObject(&without, in.rootContext());
    without.start();
    without.setThemeMode(2);
    without.setAllowLan(!patch.allowLan);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(cells.read(themeSettingProvider()).themeMode, theme);
    EXPECT_EQ(cells.read(patchClashConfigProvider()), patch);
}

} // namespace
