// The diagnostics pane's backend on a scripted machine: the newest
// collection wins, the copy, and the helper service's maintenance one action
// at a time with its messages and a new collection afterwards.
#include "install_folder.h"
#include "pages/settings/page/settings_fake_platform.h"

#include "pages/tovra/settings/diagnostics/diagnostics_pane_model.h"

#include "support/wait_until.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::settings;
using namespace tovra::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Drives DiagnosticsPaneModel without any QML: refresh, runAction and copyReport are called
// directly, and the fake platform records the actions, toasts and clipboard text they lead to.
// SetUp places the scripted machine behind the platform, the platform behind the settings model
// and that model behind the pane, with short limits and no helper service installed. Collections
// and actions end later, so the tests wait on the collected signal or on actionRunning, and
// TearDown waits until no call to the machine is still running.
class DiagnosticsPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(folder.make());
        machine = std::make_shared<FakeMachine>();
        machine->clock = QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9));
        folder.placeOn(*machine);
        machine->service = {WindowsHelperServiceStatus::none};
        platform = std::make_shared<FakeSettingsPlatform>();
        platform->sources = machine;
        settings.setPlatform(platform);
        pane.setSettings(&settings);
        pane.setLimits({200ms, 200ms, 200ms, 200ms, 200ms, 200ms});
    }
    void TearDown() override
    {
        EXPECT_TRUE(waitUntil([&] { return machine->running == 0; }, 10s));
    }

    InstallFolder folder;
    std::shared_ptr<FakeMachine> machine;
    std::shared_ptr<FakeSettingsPlatform> platform;
    SettingsPageModel settings;
    DiagnosticsPaneModel pane;
};

TEST_F(DiagnosticsPaneTest, TheNewestCollectionIsShownAndCopied)
{
    QSignalSpy collected(&pane, &DiagnosticsPaneModel::collected);
    // The first collection waits for its ping; the second, started
    // meanwhile, ends first.
    machine->ping = {true, 100ms};
    pane.refresh();
    EXPECT_FALSE(pane.ready());
    // A fake call copies its script when it starts, so this changes only the pings asked for from
    // now on.
    machine->ping = {false};
    pane.refresh();
    ASSERT_TRUE(waitUntil([&] { return machine->running == 0 && collected.size() >= 1; }));
    // A plain wait, well past the 100 ms of the first ping, so that a late older report would have
    // shown up.
    waitUntil([] { return false; }, 300ms);
    EXPECT_EQ(collected.size(), 1) << "the older collection is not shown";
    // The first collection would have answered true, so false tells which report is shown.
    EXPECT_FALSE(pane.report()->helperPing);
    ASSERT_TRUE(pane.ready());
    EXPECT_EQ(pane.report()->helperStatus, u"none"_s);
    EXPECT_EQ(pane.services().first().toMap().value(u"value"_s), u"未安装"_s);
    EXPECT_EQ(pane.services().first().toMap().value(u"level"_s), int(DiagnosticLevel::bad));
    EXPECT_EQ(pane.overview().size(), 4);
    EXPECT_EQ(pane.components().size(), 3);
    EXPECT_EQ(pane.services().size(), 7);

    pane.copyReport(u"Diagnostics copied"_s);
    EXPECT_TRUE(platform->clipboard.startsWith(u"tovra Windows 兼容诊断\n"_s));
    EXPECT_EQ(platform->toasts, QStringList{u"Diagnostics copied"_s});
}

TEST_F(DiagnosticsPaneTest, OneMaintenanceActionAtATime)
{
    QSignalSpy collected(&pane, &DiagnosticsPaneModel::collected);
    platform->actionDelay = 200ms;
    platform->actionResult = {false, WindowsHelperServiceStatus::none};
    pane.runAction(0, u"正在启动后台服务..."_s, u"后台服务已启动"_s, u"后台服务启动失败"_s);
    EXPECT_TRUE(pane.actionRunning());
    // Sent while the 200 ms action still runs. They are dropped, not queued: neither the actions
    // nor the toasts below hold a trace of them.
    pane.runAction(2, u"r"_s, u"s"_s, u"f"_s);
    pane.runAction(3, u"r"_s, u"s"_s, u"f"_s);
    ASSERT_TRUE(waitUntil([&] { return !pane.actionRunning(); }));
    EXPECT_EQ(platform->actions, QList<int>{0}) << "a tap during an action does nothing";
    // A failure's message gets the service state added in brackets, here 未安装 for none; the success
    // message further down is shown as given.
    EXPECT_EQ(platform->toasts, (QStringList{u"正在启动后台服务..."_s, u"后台服务启动失败（未安装）"_s}));
    ASSERT_TRUE(waitUntil([&] { return collected.size() == 1; })) << "the pane collects again";

    platform->actionResult = {true, WindowsHelperServiceStatus::running};
    pane.runAction(3, u"正在停止后台服务..."_s, u"后台服务已停止"_s, u"后台服务停止失败"_s);
    ASSERT_TRUE(waitUntil([&] { return collected.size() == 2; }));
    EXPECT_EQ(platform->toasts.last(), u"后台服务已停止"_s);
    EXPECT_EQ(platform->actions, (QList<int>{0, 3}));

    // An unknown action number is ignored even while service control is still there, which is
    // turned off only afterwards.
    pane.runAction(7, u"r"_s, u"s"_s, u"f"_s);
    platform->serviceControl = false;
    pane.runAction(1, u"r"_s, u"s"_s, u"f"_s);
    // Gives an action started by mistake time to be recorded.
    waitUntil([] { return false; }, 50ms);
    EXPECT_EQ(platform->actions, (QList<int>{0, 3})) << "no service control: nothing happens";
}

} // namespace
