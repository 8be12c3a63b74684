// The shell's TUN switch and chained exit proxy over recording stand-ins for
// the helper service, the core's cells and the chain store: the messages in
// order, what was handed to the core, the rollbacks, the one-switch-at-a-time
// guard and the bounded wait for the state in effect.
#include "pages/tovra/brand/gateway_error_texts.h"
#include "pages/tovra/account/tovra_shell_services.h"
#include "pages/tovra/shell/shell_run_services.h"
#include "pages/tovra/account/tovra_shell_state.h"

#include "common/app_path.h"
#include "gateway/gateway_exception.h"
#include "helper/windows.h"
#include "network/request.h"
#include "providers/settings_cells.h"
#include "providers/state_container.h"
#include "shell_state_fixture.h"
#include "support/loopback_http_server.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

using namespace tovra;
using namespace tovra::pages::account;
using namespace tovra::pages::brand;
using namespace tovra::pages::shell;
using namespace tovra::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// These texts are compared word for word. Switching on shows the first and then the second;
// switching off starts with the third.
const QString checking = u"正在检查 TUN 后台服务..."_s;
const QString turningOn = u"正在开启 TUN..."_s;
const QString turningOff = u"正在关闭 TUN..."_s;

class TunTest : public ShellStateFixture {
protected:
    // Owns the core's late state changes, so none fires after the case.
    QObject followTimers;

    void SetUp() override
    {
        ShellStateFixture::SetUp();
        services->setTun(std::make_unique<Tun>(*this));
        services->setNodeSelection(std::make_unique<Road>(*this));
        // Short limits keep the cases quick. The wait looks at the state about every 20 ms and
        // gives up after 400 ms, so a core delay meant to succeed must stay well below 400.
        services->tunWaitLimit = 400ms;
        services->tunPollInterval = 20ms;
        // The fixture's apply step goes into the same list as save and select, which makes their
        // order comparable.
        applyLog = &chain;
        startAndBoot();
        // The condition is never true, so this just runs the event loop for 30 ms and lets late
        // work of the start finish before the logs are cleared.
        waitUntil([] { return false; }, 30ms);
        toasts.shown.clear();
        core.clear();
    }

    // The helper service, the core's TUN state and the chain store, every
    // step recorded.
    struct Tun : TunControl {
        explicit Tun(TunTest& t) : t(t) {}
        // Hands over to the real control when a case has set one; otherwise the scripted status
        // answers.
        QCoro::Task<WindowsHelperServiceStatus> ensureHelperServiceReady() override
        {
            if (t.helperControl)
                return t.helperControl->ensureHelperServiceReady();
            return t.helperCheck();
        }
        void setTunWanted(bool enable) override { t.core.append(enable ? u"wanted on"_s : u"wanted off"_s); }
        bool realTunEnabled() const override { return t.realTun; }
        // Logged under its own word, so a switch that set the effective state itself instead of
        // waiting for the core would show in the list.
        void setRealTunEnabled(bool enable) override
        {
            t.realTun = enable;
            t.core.append(enable ? u"real on"_s : u"real off"_s);
        }
        void disableVpn() override { t.core.append(u"vpn off"_s); }
        void updateConfigDebounce() override
        {
            // Logged before the failure is thrown, so the attempt stays visible, and a failing
            // update schedules no change of the core's state.
            t.core.append(u"update config"_s);
            if (t.configFailure)
                std::rethrow_exception(t.configFailure);
            // The core takes the new state a few polling steps later.
            if (t.coreFollowsAfter)
                QTimer::singleShot(*t.coreFollowsAfter, &t.followTimers,
                                   [&test = t, target = t.lastWanted()] { test.realTun = target; });
        }
        bool saveChainSettings(const TovraChainSettings& s) override
        {
            // The settings are taken over even when the case makes the save fail; the return value
            // alone tells the caller.
            t.chain.append(u"save"_s);
            t.saved = s;
            return t.saveSucceeds;
        }
        TovraChainSettings loadChainSettings() const override { return t.saved; }
        // Once applied, the core holds a configuration merged from what was
        // saved, with the merge's state the case chose; the proxy runs in
        // rule mode.
        TovraChainInRun chainInRun() const override
        {
            // The log doubles as the state: until "apply" is in it, the core holds no chain.
            // Clearing the log between cases therefore resets this too.
            if (!t.chain.contains(u"apply"_s))
                return {std::nullopt, true, Mode::rule};
            return {TovraChainInCore{t.saved.stored(), t.merged}, true, Mode::rule};
        }
        TunTest& t;
    };
    // The road of a node choice: the chain's entry is kept, then sent on
    // the debounced timer.
    struct Road : NodeSelection {
        explicit Road(TunTest& t) : t(t) {}
        QCoro::Task<void> keep(ProxySelectionUpdates selections) override
        {
            // Remembered so that sendSoon can check that the choice was kept first, and kept
            // unchanged.
            kept = std::move(selections);
            co_return;
        }
        QCoro::Task<void> send(ProxySelectionUpdates selections, bool) override
        {
            // Worded differently from sendSoon, so sending at once where the debounced way is
            // expected fails the comparison.
            for (const QString& group : selections.keys())
                t.chain.append(u"send now "_s + group + u"/"_s + selections.value(group));
            co_return;
        }
        void sendSoon(const ProxySelectionUpdates& selections) override
        {
            EXPECT_EQ(selections, kept) << "kept before it is sent";
            for (const QString& group : selections.keys())
                t.chain.append(u"select "_s + group + u"/"_s + selections.value(group));
        }
        TunTest& t;
        ProxySelectionUpdates kept;
    };

    QCoro::Task<WindowsHelperServiceStatus> helperCheck()
    {
        // Counted before the delay, so a case can wait for the count and know that the switch is
        // still inside the check.
        ++helperChecks;
        if (!helperKnown)
            co_return WindowsHelperServiceStatus::unknown;
        if (helperDelay > 0ms)
            co_await QCoro::sleepFor(helperDelay);
        co_return helperStatus;
    }
    // The later of the two entries wins. With "wanted on" at 1 and a rollback's "wanted off" at 3,
    // the result is false. A missing entry has index -1, so an empty log reads as off.
    bool lastWanted() const { return core.lastIndexOf(u"wanted on"_s) > core.lastIndexOf(u"wanted off"_s); }
    // Comparing the optional with true makes a missing value count as not touched.
    bool touched() const { return sessions->preferences()->getBool(u"tovra_tun_touched"_s) == true; }

    WindowsHelperServiceStatus helperStatus = WindowsHelperServiceStatus::running;
    std::chrono::milliseconds helperDelay{0};
    int helperChecks = 0;
    // False: nothing can check the helper service, its state is unknown.
    bool helperKnown = true;
    // Not owned. It points to a control living in the case that sets it, so no switch may run once
    // that control is gone.
    Windows* helperControl = nullptr;
    bool realTun = false;
    // Time until the core takes over the wanted state after an update; empty means that it does
    // not follow at all.
    std::optional<std::chrono::milliseconds> coreFollowsAfter{50ms};
    // Null lets the update succeed; otherwise this is thrown from it.
    std::exception_ptr configFailure;
    QStringList core;
    QStringList chain;
    TovraChainSettings saved;
    // What the merge reports about the chain after an apply; the message shown to the user depends
    // on it.
    TovraChainState merged = TovraChainState::applied;
    bool saveSucceeds = true;
};

TEST_F(TunTest, SwitchingOnAndOffReachesTheCoreAndSaysSo)
{
    runTask(state->tun()->switchTun(true));
    EXPECT_EQ(toasts.shown, (QStringList{checking, turningOn, u"TUN 已开启"_s}));
    // The VPN goes off before TUN is requested, and the update comes last because it carries both
    // changes to the core. The core follows 50 ms later, and then the last message appears.
    EXPECT_EQ(core, (QStringList{u"vpn off"_s, u"wanted on"_s, u"update config"_s}));
    EXPECT_EQ(helperChecks, 1);
    EXPECT_TRUE(touched());
    EXPECT_FALSE(state->tun()->tunChanging());
    EXPECT_TRUE(state->tun()->tunTarget());

    // Switching off never asks the helper service.
    toasts.shown.clear();
    // The lists are compared as a whole, so the entries of switching on have to go first.
    core.clear();
    runTask(state->tun()->switchTun(false));
    EXPECT_EQ(toasts.shown, (QStringList{turningOff, u"TUN 已关闭"_s}));
    EXPECT_EQ(core, (QStringList{u"vpn off"_s, u"wanted off"_s, u"update config"_s}));
    EXPECT_EQ(helperChecks, 1);
    EXPECT_FALSE(realTun);
    EXPECT_FALSE(state->tun()->tunChanging());
    EXPECT_FALSE(state->tun()->tunTarget());
}

TEST_F(TunTest, AHelperServiceThatIsNotRunningChangesNothingButTheMessage)
{
    const struct {
        WindowsHelperServiceStatus status;
        QString text;
    } cases[] = {
        {WindowsHelperServiceStatus::none, u"TUN 后台服务未安装，请到设置 > 网络诊断修复后台服务"_s},
        {WindowsHelperServiceStatus::installedStopped, u"正在启动 TUN 后台服务..."_s},
        {WindowsHelperServiceStatus::repairRequired, u"TUN 后台服务不可用，请到设置 > 网络诊断修复后台服务"_s},
        {WindowsHelperServiceStatus::apiMismatch, u"TUN 后台服务版本不匹配，请到设置 > 网络诊断修复后台服务"_s},
        {WindowsHelperServiceStatus::unknown, u"TUN 后台服务状态异常，请到设置 > 网络诊断修复后台服务"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        helperStatus = c.status;
        toasts.shown.clear();
        runTask(state->tun()->switchTun(true));
        EXPECT_EQ(toasts.shown, (QStringList{checking, c.text}));
        // The check comes before the first change: not even the VPN is switched off when the
        // helper service cannot be used.
        EXPECT_TRUE(core.isEmpty());
        // The user's choice is not recorded either, so the next start still treats TUN as not yet
        // switched.
        EXPECT_FALSE(touched());
        EXPECT_FALSE(state->tun()->tunChanging());
    }

    // Without the helper control at all its state is unknown.
    helperKnown = false;
    toasts.shown.clear();
    runTask(state->tun()->switchTun(true));
    EXPECT_EQ(toasts.shown.last(), u"TUN 后台服务状态异常，请到设置 > 网络诊断修复后台服务"_s);
    EXPECT_TRUE(core.isEmpty());
}

TEST_F(TunTest, ATapDuringASwitchOnlySaysToWait)
{
    // Switching on, still at the helper check.
    helperDelay = 100ms;
    // Not awaited here: the switch runs up to the delayed helper check and stays there while the
    // taps below arrive.
    auto first = state->tun()->switchTun(true);
    ASSERT_TRUE(waitUntil([this] { return helperChecks == 1; }));
    EXPECT_TRUE(state->tun()->tunChanging());
    runTask(state->tun()->switchTun(false));
    runTask(state->tun()->switchTun(true));
    // The message follows the switch that is running, not the tap: a tap for off and one for on
    // both read "starting".
    EXPECT_EQ(toasts.shown, (QStringList{checking, u"TUN 正在启动，请稍候"_s, u"TUN 正在启动，请稍候"_s}));
    EXPECT_TRUE(core.isEmpty());
    runTask(std::move(first));
    EXPECT_EQ(helperChecks, 1);
    EXPECT_EQ(toasts.shown.last(), u"TUN 已开启"_s);

    // Switching off, waiting for the core.
    coreFollowsAfter = 150ms;
    toasts.shown.clear();
    core.clear();
    auto second = state->tun()->switchTun(false);
    // Once the update is logged, the switch has nothing left but to wait for the core, which takes
    // 150 ms here.
    ASSERT_TRUE(waitUntil([this] { return core.contains(u"update config"_s); }));
    runTask(state->tun()->switchTun(true));
    EXPECT_EQ(toasts.shown.last(), u"TUN 正在关闭，请稍候"_s);
    runTask(std::move(second));
    EXPECT_EQ(toasts.shown.last(), u"TUN 已关闭"_s);
    EXPECT_EQ(helperChecks, 1);
    // One update since the log was cleared: the refused tap added none.
    EXPECT_EQ(core.count(u"update config"_s), 1);
}

TEST_F(TunTest, TheWaitEndsAtItsLimitAndKeepsTheWantedState)
{
    // The core does not follow, so the wait can end by its limit alone.
    coreFollowsAfter.reset();
    QElapsedTimer clock;
    clock.start();
    runTask(state->tun()->switchTun(true));
    EXPECT_GE(clock.elapsed(), 400);
    EXPECT_EQ(toasts.shown.last(), u"TUN 已提交，后台正在启动"_s);
    // No rollback: the core may still get there.
    EXPECT_EQ(core, (QStringList{u"vpn off"_s, u"wanted on"_s, u"update config"_s}));
    EXPECT_FALSE(state->tun()->tunChanging());

    // Set by hand because the core did not follow. If it were still off, switching off would find
    // its goal reached at once and report success.
    realTun = true;
    runTask(state->tun()->switchTun(false));
    EXPECT_EQ(toasts.shown.last(), u"TUN 已提交，后台正在关闭"_s);

    // A state in effect reached late in the wait still counts.
    coreFollowsAfter = 250ms;
    // Back to off, since the last switch left the state on. The core now follows after 250 ms,
    // inside the limit of 400.
    realTun = false;
    runTask(state->tun()->switchTun(true));
    EXPECT_EQ(toasts.shown.last(), u"TUN 已开启"_s);
}

TEST_F(TunTest, FailuresWhileSwitchingRollBothStatesBack)
{
    // A timeout has its own text for each direction; other failures take the general gateway text,
    // computed here by the same function so that the case follows its wording.
    const struct {
        bool wanted;
        std::exception_ptr failure;
        QString text;
    } cases[] = {
        {true, std::make_exception_ptr(RequestException(RequestException::Kind::timeout, u"timed out"_s)),
         u"TUN 启动超时，请关闭其它代理/VPN/TUN 后重试"_s},
        {false, std::make_exception_ptr(RequestException(RequestException::Kind::timeout, u"timed out"_s)),
         u"TUN 关闭超时，请稍后重试"_s},
        {true, std::make_exception_ptr(GatewayException(u"核心拒绝了配置"_s)),
         friendlyGatewayError(std::make_exception_ptr(GatewayException(u"核心拒绝了配置"_s)))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        configFailure = c.failure;
        // Starts from the opposite of what is asked, which is the state a rollback has to restore.
        realTun = !c.wanted;
        toasts.shown.clear();
        core.clear();
        // The failure ends as a message. An exception escaping the switch would fail the case
        // here.
        runTask(state->tun()->switchTun(c.wanted));
        EXPECT_EQ(toasts.shown.last(), c.text);
        EXPECT_EQ(realTun, !c.wanted);
        // The wanted state must be set back as well, or the next update would carry out the switch
        // that failed.
        EXPECT_EQ(lastWanted(), !c.wanted);
        EXPECT_FALSE(state->tun()->tunChanging());
    }
}

TEST_F(TunTest, WithoutARuntimeConfigurationTunStaysOff)
{
    // Signed out and the service's configuration not in memory: no way to
    // get it.
    runtimeConfigPresent = false;
    // Starts as on, so the false expected below shows that the switch turned the effective state
    // off.
    realTun = true;
    runTask(state->tun()->switchTun(true));
    EXPECT_EQ(toasts.shown, (QStringList{checking, turningOn, u"节点配置需要重新同步，请刷新节点或重新登录"_s,
                                         u"节点配置需要重新同步，TUN 已保持关闭"_s}));
    EXPECT_FALSE(realTun);
    EXPECT_FALSE(lastWanted());
    // An update without a configuration would have nothing to hand over, so the switch stops
    // before it.
    EXPECT_FALSE(core.contains(u"update config"_s));

    // Switching off needs no configuration.
    toasts.shown.clear();
    runTask(state->tun()->switchTun(false));
    EXPECT_EQ(toasts.shown.last(), u"TUN 已关闭"_s);
}

TEST_F(TunTest, TunStartsOffUntilTheUserSwitchedItOnce)
{
    const struct {
        std::optional<bool> touched;
        bool forcedOff;
    } cases[] = {{std::nullopt, true}, {false, true}, {true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.touched ? int(*c.touched) : -1);
        // The key is written or removed in each round, so no case depends on the one before.
        if (c.touched)
            ASSERT_TRUE(sessions->preferences()->setBool(u"tovra_tun_touched"_s, *c.touched));
        else
            ASSERT_TRUE(sessions->preferences()->remove(u"tovra_tun_touched"_s));
        core.clear();
        // A second state over the same services stands for a new start of the shell; its steps
        // land in the same log.
        pages::account::TovraShellState another;
        another.setServices(services.get());
        another.initState();
        EXPECT_EQ(core, c.forcedOff ? QStringList{u"wanted off"_s} : QStringList{});
    }
    // A value of another kind counts as not switched.
    ASSERT_TRUE(sessions->preferences()->setString(u"tovra_tun_touched"_s, u"yes"_s));
    core.clear();
    pages::account::TovraShellState another;
    another.setServices(services.get());
    another.initState();
    EXPECT_EQ(core, QStringList{u"wanted off"_s});
}

TEST_F(TunTest, ChainSettingsAreStoredSelectedAppliedAndReported)
{
    // The variants below differ from this one in a single respect, so a different outcome has one
    // cause.
    TovraChainSettings complete;
    complete.enabled = true;
    // The blanks are deliberate: the node is selected by its trimmed name, while the settings are
    // stored and shown as typed.
    complete.entry = u"  香港 01 "_s;
    complete.server = u"exit.example"_s;
    complete.port = 1080;
    TovraChainSettings noExit = complete;
    noExit.server.reset();
    noExit.port.reset();
    TovraChainSettings disabled = complete;
    disabled.enabled = false;
    TovraChainSettings blankEntry = complete;
    blankEntry.entry = u"   "_s;
    TovraChainSettings groupEntry = complete;
    groupEntry.entry = u"自动选择"_s;
    using enum TovraChainState;

    // The order is save, select, apply, so the core gets a configuration made from the stored
    // settings. The select step drops out without a group, with a blank entry or with the chain
    // disabled. Incomplete or disabled settings decide the message by themselves: their rows leave
    // merged at applied and still do not read as applied.
    const struct {
        TovraChainSettings settings;
        std::optional<QString> group;
        QStringList steps;
        QString text;
        TovraChainState merged = applied;
    } cases[] = {
        {complete, u"节点选择"_s, {u"save"_s, u"select 节点选择/香港 01"_s, u"apply"_s}, u"链式代理已应用"_s},
        {complete, std::nullopt, {u"save"_s, u"apply"_s}, u"链式代理已应用"_s},
        // Ready settings whose chain the configuration the core took lacks:
        // saved, and why the chain does not act yet.
        {groupEntry,
         u"节点选择"_s,
         {u"save"_s, u"select 节点选择/自动选择"_s, u"apply"_s},
         u"链式代理已保存，暂未生效：入口「自动选择」是节点组，请在节点选择中选择一个节点"_s,
         entryIsGroup},
        {complete,
         std::nullopt,
         {u"save"_s, u"apply"_s},
         u"链式代理已保存，暂未生效：入口节点「香港 01」不在当前配置中"_s,
         entryMissing},
        {complete, std::nullopt, {u"save"_s, u"apply"_s}, u"链式代理已保存，暂未生效：当前配置没有代理组"_s, noGroups},
        {noExit,
         u"节点选择"_s,
         {u"save"_s, u"select 节点选择/香港 01"_s, u"apply"_s},
         u"链式代理已保存，补全落地代理后生效"_s},
        {blankEntry, u"节点选择"_s, {u"save"_s, u"apply"_s}, u"链式代理已保存，补全落地代理后生效"_s},
        {disabled, u"节点选择"_s, {u"save"_s, u"apply"_s}, u"链式代理已关闭"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        chain.clear();
        toasts.shown.clear();
        merged = c.merged;
        runTask(state->tun()->updateChainSettings(c.settings, c.group));
        EXPECT_EQ(chain, c.steps);
        EXPECT_EQ(toasts.shown, QStringList{c.text});
        EXPECT_EQ(state->tun()->settings(), c.settings);
        EXPECT_EQ(saved, c.settings);
    }

    // The QML entry: an empty group name is no group.
    chain.clear();
    pages::account::ChainSettingsObject object(complete);
    // This overload gives no task to await, so the log is watched for the last step instead.
    state->tun()->updateChainSettings(&object, QString());
    ASSERT_TRUE(waitUntil([this] { return chain.contains(u"apply"_s); }));
    EXPECT_EQ(chain, (QStringList{u"save"_s, u"apply"_s}));
}

TEST_F(TunTest, ChainSettingsThatCannotBeStoredAreNotReportedAsApplied)
{
    TovraChainSettings settings;
    settings.enabled = true;
    settings.entry = u"香港 01"_s;
    settings.server = u"exit.example"_s;
    settings.port = 1080;
    saveSucceeds = false;
    runTask(state->tun()->updateChainSettings(settings, u"节点选择"_s));
    // The steps stop at the failed save. Going on would run a chain that is lost at the next
    // start.
    EXPECT_EQ(chain, QStringList{u"save"_s});
    EXPECT_EQ(toasts.shown, QStringList{u"链式代理保存失败，请重试"_s});
}

TEST_F(TunTest, TheStoredChainSettingsAreShownAtStartUp)
{
    // Set before the new state starts, which reads the settings once through loadChainSettings.
    saved.enabled = true;
    saved.entry = u"香港 01"_s;
    pages::account::TovraShellState another;
    another.setServices(services.get());
    another.initState();
    EXPECT_EQ(another.tun()->settings(), saved);
    EXPECT_EQ(another.tun()->chainSettings().value(u"entry"_s).toString(), u"香港 01"_s);
}

TEST_F(TunTest, TheRunsHooksChangeOnlyTheTunAndVpnSwitches)
{
    StateContainer cells;
    // The neighbouring fields get values of their own, so a hook that wrote a fresh object instead
    // of changing the one switch would lose them and fail the comparison.
    PatchClashConfig patch;
    patch.tun.enable = true;
    patch.tun.device = u"utun-9"_s;
    patch.tun.autoRoute = true;
    cells.set(patchClashConfigProvider(), patch);
    VpnProps vpn;
    vpn.enable = true;
    vpn.ipv6 = true;
    cells.set(vpnSettingProvider(), vpn);

    RunTunControl run(cells);
    run.setTunWanted(false);
    // The local copy gets the same single change and is then compared whole.
    patch.tun.enable = false;
    EXPECT_EQ(cells.read(patchClashConfigProvider()), patch);
    run.setTunWanted(true);
    patch.tun.enable = true;
    EXPECT_EQ(cells.read(patchClashConfigProvider()), patch);
    run.disableVpn();
    vpn.enable = false;
    EXPECT_EQ(cells.read(vpnSettingProvider()), vpn);
}

// The switch through the helper-service control itself: a helper answering
// on loopback, and a scripted "sc" in the installation folder when it does
// not.
TEST_F(TunTest, TheHelperServiceIsAskedThroughItsControl)
{
    QTemporaryDir dir;
    ScopedAppPath paths{AppPath(dir.path(), dir.path(), dir.path())};
    LoopbackHttpServer helper;
    const QString token(64, u'a');
    HelperClient client(token, helper.baseUrl(), 500ms);
    // Small limits, so that a helper that does not answer costs the case little time.
    WindowsLimits limits;
    limits.query = 1s;
    limits.control = 1s;
    limits.controlPoll = 10ms;
    limits.controlPolls = 3;
    Windows control(client, limits);
    helperControl = &control;
    // Opening for writing empties the file, so each call replaces the script before it. It has to
    // be executable to be started as a program. A failed assertion in here leaves the lambda, not
    // the case.
    auto sc = [&](const QByteArray& body) {
        QFile file(dir.filePath(u"sc"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };

    // Not installed: the helper is silent and the service manager knows no
    // such service.
    helper.answer("/status", {401, "unauthorized"});
    helper.answer("/ping", {401, "unauthorized"});
    // An exit status has eight bits, so 1060 cannot pass through it: 1060 modulo 256 is 36. The
    // full number is in the printed text.
    sc("echo '[SC] OpenService FAILED 1060:'; exit 36");
    runTask(state->tun()->switchTun(true));
    EXPECT_EQ(toasts.shown, (QStringList{checking, u"TUN 后台服务未安装，请到设置 > 网络诊断修复后台服务"_s}));
    EXPECT_TRUE(core.isEmpty());

    // Installed but stopped: started, yet its helper never answers.
    const QByteArray started = dir.filePath(u"started"_s).toUtf8();
    // Each call of the script is a new process, so a marker file carries the state: start creates
    // it, and later queries answer RUNNING instead of STOPPED.
    sc("if [ \"$1\" = start ]; then touch '" + started + "'; exit 0; fi\nif [ -e '" + started
       + "' ]; then echo 'STATE : 4  RUNNING'; else echo 'STATE : 1  STOPPED'; fi");
    toasts.shown.clear();
    runTask(state->tun()->switchTun(true));
    // A service reported as running is not enough. The helper still answers 401, so the switch
    // ends as with a service that needs repair.
    EXPECT_EQ(toasts.shown, (QStringList{checking, u"TUN 后台服务不可用，请到设置 > 网络诊断修复后台服务"_s}));
    EXPECT_TRUE(core.isEmpty());
    EXPECT_FALSE(touched());

    // Running, its helper answering for this core.
    helper.answer("/status", {200, R"({"tokenMatched":true})", "application/json"});
    toasts.shown.clear();
    runTask(state->tun()->switchTun(true));
    EXPECT_EQ(toasts.shown, (QStringList{checking, turningOn, u"TUN 已开启"_s}));
    EXPECT_TRUE(touched());
}

} // namespace
