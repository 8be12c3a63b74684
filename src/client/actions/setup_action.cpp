/*
 * Starts and stops the proxy and builds the configuration that the core gets. updateStatus queues
 * start and stop requests, and updateStatusNow carries them out through handleStart and
 * handleStop. An apply runs through setupConfig, which settles the TUN rights, waits for the
 * profile's set-up state, builds the configuration in getProfile and passes it to sendConfig. The
 * MD5 of the last configuration sent lets an unforced apply skip an unchanged one. Since the state
 * may go away during a wait, the coroutines check their context before they use the container
 * again.
 */
#include "actions/setup_action.h"

#include "actions/common_action.h"
#include "actions/core_action.h"
#include "actions/profiles_action.h"
#include "actions/proxies_action.h"
#include "actions/settled_cell.h"
#include "common/app_path.h"
#include "common/debouncer.h"
#include "common/file_ext.h"
#include "common/print.h"
#include "common/utils.h"
#include "core/core_controller.h"
#include "core/wake_list.h"
#include "helper/system.h"
#include "profile_config/override_script.h"
#include "profile_config/real_profile_task.h"
#include "profile_config/serial_turns.h"
#include "profile_config/tovra_chain.h"
#include "profile_config/tovra_runtime_config.h"
#include "profiles/profile_file.h"
#include "providers/app_state_cells.h"
#include "providers/config_read_cells.h"
#include "providers/database_cells.h"
#include "providers/derived_cells.h"
#include "providers/global_state.h"
#include "providers/network_detection.h"
#include "providers/service_cells.h"
#include "providers/settings_cells.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace tovra {

namespace {

using namespace std::chrono_literals;

const QString resyncText = u"节点配置需要重新同步，请刷新节点或重新登录"_s;
const QString listenerRefusedText = u"代理服务启动失败，请稍后重试"_s;

// The set-up state comes from the database; a query that never settles must
// not hold the set-up forever.
constexpr std::chrono::milliseconds setupStateLimit = 30s;

// Ends requestAdmin or getProfile when the context has gone during a wait; they have to return a
// value, so they cannot simply stop as the void coroutines do.
class SetupGone : public std::runtime_error {
public:
    SetupGone() : std::runtime_error("the state of the run ended during the set-up") {}
};

// "" and a text ending in "is empty" are the core's ways of saying it took
// the configuration.
bool setupAccepted(const QString& reply) { return reply.isEmpty() || reply.endsWith(u"is empty"_s); }

// Takes the MD5 back from the global state unless the send was accepted (and
// unless a later send has replaced it meanwhile).
struct SentMd5Guard {
    QString md5;
    bool accepted = false;
    // If configuration A is sent, then B, and A fails afterwards, lastConfigMd5 already holds B's
    // value and is left alone. If A was the last one sent, its value is removed and an unforced
    // apply sends A again.
    ~SentMd5Guard()
    {
        if (!accepted && globalState().lastConfigMd5 == md5)
            globalState().lastConfigMd5.reset();
    }
};

} // namespace

SetupAction::SetupAction() : statusTurns_(std::make_shared<SerialTurns>()) {}

SetupAction::~SetupAction() = default;

CoreController& SetupAction::core() { return *container().read(coreControllerProvider()); }

QCoro::Task<void> SetupAction::updateStatus(bool isStart, bool isInit)
{
    QPointer<QObject> alive(context());
    // Declared before the turn, so the queue outlives the turn's release.
    const std::shared_ptr<SerialTurns> turns = statusTurns_;
    // The turn is kept in a local until this coroutine ends, so a second start or stop waits for
    // the whole of the first, including its waits.
    auto pendingTake = turns->take();
    auto turn = co_await pendingTake;
    if (!alive)
        co_return;
    auto running = updateStatusNow(isStart, isInit);
    co_await std::move(running);
}

// Has three roads: a stop, a start with set-up (isInit), where the listener starts as part of
// sending the configuration, and a plain start, which brings the listener up first and applies the
// profile after it. It takes no turn itself, so restartCore can call it while a queued
// updateStatus is waiting for that restart.
QCoro::Task<void> SetupAction::updateStatusNow(bool isStart, bool isInit)
{
    QPointer<QObject> alive(context());
    if (!isStart) {
        auto stopping = handleStop();
        co_await std::move(stopping);
        if (!alive)
            co_return;
        // The counters are cleared only after the listener has stopped, so that traffic from its
        // last moments does not remain on show.
        core().resetTraffic();
        container().notifier(trafficsProvider()).clear();
        container().set(totalTrafficProvider(), Traffic{});
        container().set(runTimeProvider(), std::nullopt);
        container().notifier(checkIpNumProvider()).add();
        co_return;
    }
    if (isInit) {
        // Without a runtime configuration there is nothing to start with, so the run time goes
        // back to "not started".
        if (!tovraRuntimeConfig().hasTovraRuntimeConfig(container().read(currentProfileProvider()))) {
            container().set(runTimeProvider(), std::nullopt);
            co_return;
        }
        // This start takes the place of the one at launch: a later initStatus finds nothing
        // pending and returns.
        globalState().startupPending = false;
        // Started from here on, before the core has a configuration.
        container().set(runTimeProvider(), qint64(0));
        // Shared with the preload, which notes a refusal here. It is checked beside the exception,
        // so a refusal counts even when applyProfile ends without throwing.
        auto refused = std::make_shared<bool>(false);
        bool failed = false;
        try {
            auto apply = applyProfile(true, true, [this, refused] { return handleStartNoting(refused); });
            co_await std::move(apply);
        } catch (...) {
            failed = true;
            commonPrint().log(u"updateStatus ===> "_s + errorText(std::current_exception()), LogLevel::warning);
        }
        // A listener the core refused leaves the proxy stopped: the set-up
        // has shown the refusal, and "started" on a dead port would hide it.
        if (alive && (failed || *refused))
            container().set(runTimeProvider(), std::nullopt);
        co_return;
    }
    // Forced, so that a restart of the core also starts the proxy: restartCore then calls
    // updateStatusNow(true, true), which takes the isInit road above. That is why a restart leaves
    // nothing to do here.
    auto trying = container().notifier(coreActionProvider()).tryStartCore(true);
    const bool restarted = co_await std::move(trying);
    if (!alive || restarted || !container().read(initProvider()))
        co_return;
    auto starting = handleStart();
    co_await std::move(starting);
    // The listener is up by now; the configuration follows as a forced apply, which is sent even
    // if its MD5 is unchanged.
    if (alive)
        applyProfileDebounce(true);
}

QCoro::Task<void> SetupAction::handleStop()
{
    // With the proxy stopped nothing goes out through the chain, whatever
    // the core still holds; the next start sends the configuration again.
    container().set(tovraChainInCoreProvider(), std::nullopt);
    // The start time and the timer go before the wait, so isStart is false at once and no tick
    // updates the run time while the core is still stopping.
    startTime_.reset();
    if (runTimer_) {
        runTimer_->stop();
        // The deletion happens later in the event loop, so the pointer is cleared here to keep
        // other methods from using the old timer.
        runTimer_->deleteLater();
        runTimer_ = nullptr;
    }
    auto stopping = core().stopListener();
    co_await std::move(stopping);
}

QCoro::Task<void> SetupAction::handleStart()
{
    QPointer<QObject> alive(context());
    container().notifier(commonActionProvider()).startUpdateTraffic();
    // While suspended the listener stays off, yet the start time and the timer are still set, so
    // the run counts as started.
    if (!container().read(suspendProvider())) {
        auto listening = core().startListener();
        const bool started = co_await std::move(listening);
        if (!alive)
            co_return;
        if (!started) {
            // Undoes what was begun before reporting the refusal, so that a failed start leaves no
            // start time and no timer behind.
            auto stopping = handleStop();
            co_await std::move(stopping);
            throw TracedRuntimeError(listenerRefusedText.toStdString());
        }
    }
    startTime_ = QDateTime::currentMSecsSinceEpoch();
    container().notifier(commonActionProvider()).updateRunTime();
    armRunTimer();
}

// Passes the failure on after noting it, so the set-up that runs this as its preload still sees
// it.
QCoro::Task<void> SetupAction::handleStartNoting(std::shared_ptr<bool> refused)
{
    try {
        auto starting = handleStart();
        co_await std::move(starting);
    } catch (...) {
        *refused = true;
        throw;
    }
}

void SetupAction::armRunTimer()
{
    // A second start replaces the timer, so that there is one tick a second and not two.
    if (runTimer_) {
        runTimer_->stop();
        runTimer_->deleteLater();
    }
    // The context is both the timer's parent and the receiver of its signal, so the ticks end with
    // it at the latest.
    runTimer_ = new QTimer(context());
    runTimer_->setInterval(1000);
    QObject::connect(runTimer_, &QTimer::timeout, context(), [this] { tick(); });
    // While the window is hidden the timer is only prepared; setShown starts it later.
    if (shown_)
        runTimer_->start();
}

void SetupAction::tick()
{
    CommonAction& common = container().notifier(commonActionProvider());
    common.updateRunTime();
    common.startUpdateTraffic();
}

void SetupAction::setShown(bool shown)
{
    if (shown_ == shown)
        return;
    shown_ = shown;
    // With no run going on, only the flag is kept, and armRunTimer reads it at the next start.
    if (!runTimer_)
        return;
    if (!shown) {
        runTimer_->stop();
        return;
    }
    // One tick at once, as the figures are out of date after the pause and the timer's first tick
    // is a second away.
    tick();
    runTimer_->start();
}

// The comparison is strict: with a start time of 5000, a clock at 5000 still gives false and one
// at 5001 gives true. No start time gives false.
bool SetupAction::isStart() const { return startTime_ && *startTime_ < QDateTime::currentMSecsSinceEpoch(); }

QCoro::Task<void> SetupAction::initStatus()
{
    if (!globalState().startupPending) {
        commonPrint().log(u"init status cancel"_s);
        co_return;
    }
    commonPrint().log(u"init status"_s);
    // At launch the proxy is started if it runs already or the settings ask for it; otherwise the
    // core only gets its configuration, without a listener.
    if (isStart() || container().read(appSettingProvider()).autoRun) {
        auto starting = updateStatus(true, true);
        co_await std::move(starting);
    } else {
        auto apply = applyProfile(true, true);
        co_await std::move(apply);
    }
}

SetupParams SetupAction::setupParams()
{
    SetupParams p;
    p.selectedMap = container().read(selectedMapProvider());
    p.testUrl = container().read(appSettingProvider()).testUrl;
    return p;
}

// With force the configuration is sent even if its MD5 is unchanged. With silence there is no
// loading state and no notice about a missing runtime configuration. The preload is handed on to
// the core's setupConfig.
QCoro::Task<void> SetupAction::applyProfile(bool force, bool silence, Preload preloadInvoke)
{
    auto setup = setupConfig(
        force, [this] { return afterApply(); }, std::move(preloadInvoke), silence);
    co_await std::move(setup);
}

QCoro::Task<void> SetupAction::afterApply()
{
    QPointer<QObject> alive(context());
    // The groups are read before the providers are synchronised, and updateGroups only logs its
    // failures, so a failed read does not keep syncProviders from running.
    auto groups = container().notifier(proxiesActionProvider()).updateGroups();
    co_await std::move(groups);
    if (!alive)
        co_return;
    auto sync = container().notifier(providersProvider()).syncProviders();
    co_await std::move(sync);
}

void SetupAction::applyProfileDebounce(bool force)
{
    QPointer<QObject> alive(context());
    debouncer().call(FunctionTag::applyProfile, [this, alive, force] {
        if (alive)
            startApplyProfile(force);
    });
}

// The lambda inside captures nothing and takes all it needs as parameters. Parameters live on in
// the coroutine's own frame, while captures would go with the temporary lambda as soon as the
// coroutine first waits.
void SetupAction::startApplyProfile(bool force)
{
    // Nobody awaits this set-up: its failure is logged here.
    [](SetupAction* self, QPointer<QObject> alive, bool force) -> QCoro::Task<void> {
        try {
            auto apply = self->applyProfile(force, true);
            co_await std::move(apply);
        } catch (...) {
            if (alive)
                commonPrint().log(u"applyProfile ===> "_s + errorText(std::current_exception()), LogLevel::warning);
        }
    }(this, QPointer<QObject>(context()), force);
}

QCoro::Task<void> SetupAction::updateConfigNow()
{
    auto updating = globalState().safeRun([this]() -> QCoro::Task<void> { return sendUpdateConfig(); });
    co_await std::move(updating);
}

QCoro::Task<void> SetupAction::sendUpdateConfig()
{
    QPointer<QObject> alive(context());
    const auto tunHold = container().hold(realTunEnableProvider());
    UpdateParams params = container().read(updateParamsProvider());
    auto admitting = requestAdmin(params.tun.enable);
    const AdminResult admin = co_await std::move(admitting);
    // When ok is false, requestAdmin has restarted the core, and this update is dropped.
    if (!alive || !admin.ok)
        co_return;
    // Read back and not taken from the request, as the cell holds false when the authorisation
    // failed.
    params.tun.enable = container().read(realTunEnableProvider());
    auto updating = core().updateConfig(std::move(params));
    // Only an empty reply counts as success here; sendConfig is more lenient and also takes one
    // ending in "is empty".
    const QString reply = co_await std::move(updating);
    if (!reply.isEmpty())
        throw TracedRuntimeError(reply.toStdString());
}

void SetupAction::updateConfigDebounce()
{
    QPointer<QObject> alive(context());
    debouncer().call(FunctionTag::updateConfig, [this, alive] {
        if (alive)
            (void)updateConfigNow();
    });
}

void SetupAction::fullSetup()
{
    // Does nothing before the client is initialised. After that the old delays go first, so the
    // nodes of the new set-up do not show results measured earlier.
    if (!container().read(initProvider()))
        return;
    container().set(delayDataSourceProvider(), DelayMap{});
    startApplyProfile(true);
    container().set(logsProvider(), FixedList<Log>(500));
    container().set(requestsProvider(), FixedList<TrackerInfo>(500));
}

void SetupAction::changeMode(Mode mode)
{
    container().update(patchClashConfigProvider(), [mode](PatchClashConfig config) {
        config.mode = mode;
        return config;
    });
    // In global mode the profile remembers GLOBAL as its shown group; other modes leave the
    // remembered group as it is.
    if (mode == Mode::global)
        container().notifier(proxiesActionProvider()).updateCurrentGroupName(u"GLOBAL"_s);
    container().notifier(checkIpNumProvider()).add();
}

// Decides whether TUN may be on and writes the answer to realTunEnableProvider. It asks for rights
// only when TUN is wanted and not on yet: a running helper service is enough, otherwise the user
// is asked to authorise the core. The first field of the result tells the caller whether to go on,
// the second whether TUN is on.
QCoro::Task<SetupAction::AdminResult> SetupAction::requestAdmin(bool wanted)
{
    QPointer<QObject> alive(context());
    const bool real = container().read(realTunEnableProvider());
    if (wanted && !real) {
        System& helperSystem = *container().read(systemProvider());
        auto check = isWindowsHelperServiceRunning(helperSystem);
        const bool running = co_await std::move(check);
        if (!alive)
            throw SetupGone();
        if (running) {
            container().set(realTunEnableProvider(), true);
            co_return AdminResult{true, true};
        }
        auto authorize = helperSystem.authorizeCore();
        const AuthorizeCode code = co_await std::move(authorize);
        if (!alive)
            throw SetupGone();
        if (code == AuthorizeCode::success) {
            container().set(realTunEnableProvider(), true);
            // The restart starts the core through the helper service and,
            // when the proxy was started, starts it again, which applies the
            // profile anew: this set-up has nothing left to do.
            auto restart = container().notifier(coreActionProvider()).restartCore();
            co_await std::move(restart);
            co_return AdminResult{false, false};
        }
        // A failed authorisation turns TUN off and lets the set-up go on without it. A code that
        // is neither success nor error leaves the request as it was.
        if (code == AuthorizeCode::error)
            wanted = false;
    }
    container().set(realTunEnableProvider(), wanted);
    co_return AdminResult{true, wanted};
}

// The steps depend on each other: the TUN rights come before the build because the configuration
// contains the TUN setting, and the MD5 exists only after the build. Each wait is followed by a
// check of the context before the container is used.
QCoro::Task<void> SetupAction::setupConfig(bool force, std::function<QCoro::Task<void>()> afterApply,
                                           Preload preloadInvoke, bool silence)
{
    QPointer<QObject> alive(context());
    // The TUN state requestAdmin writes must still be there when it is read.
    const auto tunHold = container().hold(realTunEnableProvider());

    std::optional<Profile> profile = container().read(currentProfileProvider());
    if (!tovraRuntimeConfig().hasTovraRuntimeConfig(profile)) {
        if (!silence)
            globalState().showNotifier(resyncText);
        co_return;
    }
    // A runtime profile has its configuration in memory, so only other profiles go through the
    // file check and a possible download.
    if (profile && !isTovraRuntimeProfile(profile)) {
        auto download = ProfileExtension::checkAndUpdateAndCopy(*profile, profileDownloadServices(container()));
        const std::optional<Profile> updated = co_await std::move(download);
        if (!alive)
            co_return;
        if (updated) {
            // The rest of the set-up goes on with the refreshed profile, which is also stored.
            profile = updated;
            (void)container().notifier(profilesProvider()).put(*updated);
        }
    }
    commonPrint().log(u"setup ===> "_s + (profile ? QString::number(profile->id) : u"null"_s));

    PatchClashConfig overrides = container().read(patchClashConfigProvider());
    auto admitting = requestAdmin(overrides.tun.enable);
    const AdminResult admin = co_await std::move(admitting);
    if (!alive || !admin.ok)
        co_return;
    overrides.tun.enable = container().read(realTunEnableProvider());

    // With no profile the id stays empty, and getProfile answers a state without an id with an
    // empty BuiltProfile.
    const std::optional<qint64> id = profile ? std::optional<qint64>(profile->id) : std::nullopt;
    auto reading = settledCell<SetupState>(container(), setupStateProvider()(id), setupStateLimit,
                                           "the profile's set-up state did not load in time");
    SetupState state = co_await std::move(reading);
    if (!alive)
        co_return;
    auto building = getProfile(std::move(overrides), std::move(state));
    BuiltProfile built = co_await std::move(building);
    if (!alive)
        co_return;
    // An unforced apply stops here when this configuration was the last one sent. With force it is
    // sent even so, for instance to a core that has just been restarted and holds nothing.
    if (!force && globalState().lastConfigMd5 == built.md5)
        co_return;

    const std::optional<LoadingTag> tag = silence ? std::nullopt : std::optional<LoadingTag>(LoadingTag::proxies);
    // The built configuration moves into the lambda, and sendConfig gets a copy of it that stays
    // valid for as long as the send takes.
    auto sending = globalState().loadingRun([this, built = std::move(built), preloadInvoke, afterApply] {
        return sendConfig(built, preloadInvoke, afterApply);
    }, tag, true);
    co_await std::move(sending);
}

QCoro::Task<void> SetupAction::sendConfig(BuiltProfile built, Preload preloadInvoke,
                                          std::function<QCoro::Task<void>()> afterApply)
{
    QPointer<QObject> alive(context());
    // The real configuration stays in memory: the file the core's folder
    // holds is only ever the placeholder.
    safeWriteAsBytesIfChanged(appPath().configFilePath(), tovraRuntimePlaceholder.toUtf8());
    // Recorded before the wait, so an unforced apply that builds the same configuration while this
    // one is on its way does not send it twice.
    globalState().lastConfigMd5 = built.md5;
    // Until the core has taken it, the core may still hold the previous
    // configuration: a failed send lets the next unforced apply send this
    // one again.
    SentMd5Guard guard{built.md5};
    auto setup = core().setupConfig(std::move(built.config), setupParams(), std::move(preloadInvoke));
    const QString reply = co_await std::move(setup);
    // The throw leaves the guard unaccepted, so its destructor takes the MD5 back.
    if (!setupAccepted(reply))
        throw TracedRuntimeError(reply.toStdString());
    // Set before the context is checked: the core has the configuration even if the client's state
    // has gone meanwhile.
    guard.accepted = true;
    if (!alive)
        co_return;
    // Only now does the core hold the chain (or not): what the pages call in
    // effect follows this.
    container().set(tovraChainInCoreProvider(), std::move(built.chain));
    container().notifier(checkIpNumProvider()).add();
    // Runs only after an accepted send, because it reads back from the core what the new
    // configuration brought.
    auto after = afterApply();
    co_await std::move(after);
}

// Builds in layers: the raw configuration from the core, then the profile's script, then the
// chain, and at last the overrides, groups and rules in makeRealProfileTask. A later layer works
// on the result of the one before, so changing their order changes what the core gets.
QCoro::Task<SetupAction::BuiltProfile> SetupAction::getProfile(PatchClashConfig overrides, SetupState state)
{
    if (!state.profileId)
        co_return BuiltProfile{};
    QPointer<QObject> alive(context());
    // Looked up by the id in the state and not as the current profile, which may have changed
    // during the waits before this call.
    const std::optional<Profile> profile =
        ProfilesExt::getProfile(container().read(profilesProvider()), state.profileId);
    const QString defaultUA = userAgentForVersion(globalState().packageInfo.version);
    const bool appendSystemDns = container().read(networkSettingProvider()).appendSystemDns;
    const bool overrideDns = container().read(overrideDnsProvider());

    Json raw;
    // The text of a runtime profile is taken from memory and parsed by the core; for other
    // profiles the core is asked by their id.
    if (isTovraRuntimeProfile(profile)) {
        const std::optional<QByteArray> text = tovraRuntimeConfig().getTovraRuntimeConfig(state.profileId);
        if (!text)
            throw TracedRuntimeError(resyncText.toStdString());
        auto reading = core().getConfigFromData(*text);
        raw = co_await std::move(reading);
    } else {
        auto reading = core().getConfig(QString::number(*state.profileId));
        raw = co_await std::move(reading);
    }
    if (!alive)
        throw SetupGone();

    QString script;
    QList<Rule> addedRules;
    QList<Rule> rules;
    QList<ProxyGroup> proxyGroups;
    // Only the data of the chosen overwrite type is copied and the rest stays empty. The code
    // below relies on that when it tests for emptiness: the standard type, for example, leaves
    // rules and proxyGroups empty.
    switch (state.overwriteType) {
    case OverwriteType::script:
        // A script that is missing or has no content leaves the text empty, and the evaluation
        // below is skipped.
        if (state.script)
            script = scriptContent(*state.script).value_or(QString());
        break;
    case OverwriteType::standard:
        addedRules = state.addedRules;
        break;
    case OverwriteType::custom:
        proxyGroups = state.proxyGroups;
        rules = state.rules;
        break;
    }
    overrides.tun = getRealTun(overrides.tun, container().read(networkSettingProvider()).routeMode);
    if (!script.isEmpty()) {
        auto evaluating = handleEvaluate(script, raw);
        raw = co_await std::move(evaluating);
        if (!alive)
            throw SetupGone();
    }
    // The chain is merged after the script has run, so the script sees the configuration without
    // it and cannot undo the merge.
    TovraChainInCore chain;
    chain.settings = loadTovraChainSettings();
    chain.state = applyTovraChainToRawConfig(raw, chain.settings);
    // A profile's own groups and rules take the places of those the chain
    // was merged into, and a final rule the user added stands ahead of the
    // chain's: what reaches the core is judged on the configuration built.
    auto reached = std::make_shared<TovraChainState>(chain.state);
    // Whether there are own groups and rules is worked out here, since both lists are moved into
    // the build state further down and could no longer be asked afterwards.
    auto judge = [reached, ownGroups = !proxyGroups.isEmpty(), ownRules = !rules.isEmpty()](const Json& config) {
        *reached = tovraChainStateInConfig(config, *reached, ownGroups, ownRules);
    };

    MakeRealProfileState build;
    build.profilesPath = appPath().profilesPath();
    build.profileId = *state.profileId;
    build.rawConfig = std::move(raw);
    build.realPatchConfig = std::move(overrides);
    build.overrideDns = overrideDns;
    build.appendSystemDns = appendSystemDns;
    build.proxyGroups = std::move(proxyGroups);
    build.rules = std::move(rules);
    build.addedRules = std::move(addedRules);
    build.defaultUA = defaultUA;
    auto making = makeRealProfileTask(std::move(build), std::move(judge));
    RealProfile real = co_await std::move(making);
    // Read only once the task has ended, as the judge writes its verdict while the task runs.
    // Until then the value is the state found at the merge.
    chain.state = *reached;
    co_return BuiltProfile{std::move(real.config), std::move(real.md5), std::move(chain)};
}

const CellDef<SetupAction>& setupActionProvider()
{
    static const CellDef<SetupAction> def = actionCell<SetupAction>("setupActionProvider");
    return def;
}

void SetupAction::tryCheckIp()
{
    // Asks for a new IP check only when there is no result and none is on its way, so calling this
    // repeatedly does not pile up checks.
    const NetworkDetectionState detection = container().read(networkDetectionProvider());
    if (!detection.ipInfo && !detection.isLoading)
        container().notifier(checkIpNumProvider()).add();
}

} // namespace tovra
