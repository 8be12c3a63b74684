// The settings page's backends in the run's page context: the helper
// service's maintenance outlives the diagnostics pane (an action started on
// a pane the user has left still holds the guard for the pane shown next,
// that pane shows it running, and its result is shown when it ends, with or
// without a pane), and the autostart messages speak the run's language.
#include "pages/settings/diagnostics/fake_machine.h"
#include "pages/account/shell_gateway_fixture.h"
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

class SettingsContextTest : public ShellGatewayFixture {
protected:
    void SetUp() override
    {
        ShellGatewayFixture::SetUp();
        services = std::make_unique<pages::account::TovraShellServices>(*client, *sessions);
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

} // namespace
