#include "pages/tovra/account/tovra_shell_tun.h"

#include "pages/tovra/account/chain_status.h"
#include "pages/tovra/account/tovra_shell_account.h"
#include "pages/tovra/account/tovra_shell_runtime_profile.h"
#include "views/record_variant.h"

#include "pages/tovra/brand/gateway_error_texts.h"
#include "pages/tovra/brand/refused_write_texts.h"
#include "pages/tovra/account/plan_helpers.h"
#include "pages/tovra/account/tovra_session_store.h"
#include "pages/tovra/account/tovra_shell_services.h"

#include "common/preferences_store.h"
#include "common/print.h"
#include "helper/windows.h"
#include "network/request.h"
#include "views/frame_services.h"

#include <QElapsedTimer>
#include <QScopeGuard>

#include <qcoro/qcorotimer.h>

namespace tovra::pages::account {

namespace {

const QString tunTouchedKey = u"tovra_tun_touched"_s;

// Only a failure of waiting itself counts as a time-out; it gets a text that
// tells the user what usually holds TUN back.
bool isTimeoutError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RequestException& e) {
        return e.kind() == RequestException::Kind::timeout;
    } catch (...) {
        return false;
    }
}

} // namespace

TovraShellTun::TovraShellTun(ShellPartContext& context, const TovraShellAccount& account,
                             TovraShellRuntimeProfile& runtimeProfile)
    : QObject(&context), context_(context), account_(account), runtimeProfile_(runtimeProfile)
{}

QVariantMap TovraShellTun::chainSettings() const { return toVariantMap(chainSettings_); }

// ---- start-up ------------------------------------------------------------------

void TovraShellTun::ensureTovraDefaults()
{
    context_.step(u"ensureTovraDefaults"_s);
    PreferencesStore* prefs = context_.services()->sessions().preferences();
    std::optional<bool> touched;
    try {
        touched = prefs ? prefs->getBool(tunTouchedKey) : std::nullopt;
    } catch (const PreferencesError&) {
        // A value of another kind is no record of a switch.
    }
    // Until the user switched TUN once, a TUN state saved as on (e.g. by an
    // earlier installation) must not take over the network at start-up.
    if (touched != true && context_.services()->tun())
        context_.services()->tun()->setTunWanted(false);
}

void TovraShellTun::restoreChainSettings()
{
    context_.step(u"restoreChainSettings"_s);
    if (!context_.services()->tun())
        return;
    context_.services()->tun()->watchChainInRun(this, [this] { takeChainInRun(); });
    takeChainInRun();
    TovraChainSettings settings;
    try {
        settings = context_.services()->tun()->loadChainSettings();
    } catch (...) {
        commonPrint().log(u"loadTovraChainSettings: "_s + errorText(std::current_exception()), LogLevel::warning);
        return;
    }
    setChainSettings(settings);
}

// ---- TUN ---------------------------------------------------------------------------

void TovraShellTun::setTunChanging(bool changing, std::optional<bool> target)
{
    assignWhileShown(context_.mounted(), this, tunChanging_, changing, &TovraShellTun::tunChangingChanged);
    if (target)
        assignWhileShown(context_.mounted(), this, tunTarget_, *target, &TovraShellTun::tunTargetChanged);
}

void TovraShellTun::setChainSettings(TovraChainSettings settings)
{
    const TovraChainState before = chainEffect();
    assignWhileShown(context_.mounted(), this, chainSettings_, std::move(settings),
                     &TovraShellTun::chainSettingsChanged);
    if (chainEffect() != before)
        Q_EMIT chainEffectChanged();
}

void TovraShellTun::takeChainInRun()
{
    QPointer<TovraShellServices> services = context_.services();
    if (!services || !services->tun())
        return;
    const TovraChainState before = chainEffect();
    chainInRun_ = services->tun()->chainInRun();
    const TovraChainState now = chainEffect();
    if (now == before)
        return;
    Q_EMIT chainEffectChanged();
    // A change elsewhere (a final rule added in the rules editor, a mode
    // that reads no rule, a profile of other groups) takes the chain out
    // while the panel is closed: say why. A stopped proxy tells itself on the
    // connect button, a core between configurations comes back on its own,
    // and a save says its own outcome.
    const bool told = now != TovraChainState::notConnected && now != TovraChainState::unsent;
    if (before == TovraChainState::applied && told && chainSaves_ == 0 && context_.mounted())
        context_.frame().showNotifier(chainNotInEffectMessage(now, chainSettings_.entry.value_or(QString())));
}

void TovraShellTun::toggleTun(bool wanted)
{
    context_.requested(u"toggleTun"_s, {wanted});
    context_.startDetached(switchTun(wanted), u"toggleTun"_s);
}

QCoro::Task<void> TovraShellTun::switchTun(bool wanted)
{
    auto notify = [this](const QString& text, platform::MessageKind kind = platform::MessageKind::byText) {
        if (context_.mounted())
            context_.frame().showNotifier(text, kind);
    };
    if (tunChanging_ || unmountedSwitching_) {
        notify(tunTarget_ ? u"TUN 正在启动，请稍候"_s : u"TUN 正在关闭，请稍候"_s);
        co_return;
    }
    QPointer<TovraShellServices> services = context_.services();
    if (!services)
        co_return;
    setTunChanging(true, wanted);
    // Without the view the flag is not kept; this guard stops a second switch
    // all the same until this one ends.
    const bool unmountedGuard = !context_.mounted();
    if (unmountedGuard)
        unmountedSwitching_ = true;
    QPointer self{this};
    auto finish = [&] {
        if (!self)
            return;
        if (unmountedGuard)
            unmountedSwitching_ = false;
        setTunChanging(false);
    };

    if (wanted) {
        notify(u"正在检查 TUN 后台服务..."_s);
        WindowsHelperServiceStatus status = WindowsHelperServiceStatus::unknown;
        if (services->tun()) {
            try {
                auto checking = services->tun()->ensureHelperServiceReady();
                status = co_await checking;
            } catch (...) {
                commonPrint().log(u"ensureHelperServiceReady: "_s + errorText(std::current_exception()),
                                  LogLevel::warning);
                status = WindowsHelperServiceStatus::unknown;
            }
            if (!self || !services)
                co_return;
        }
        if (status != WindowsHelperServiceStatus::running) {
            if (const std::optional<QString> text = windowsTunServiceMessageForStatus(status))
                notify(*text);
            finish();
            co_return;
        }
    }

    if (PreferencesStore* prefs = services->sessions().preferences(); prefs && !prefs->setBool(tunTouchedKey, true))
        commonPrint().log(u"tovra_tun_touched could not be stored"_s, LogLevel::warning);
    if (services->tun())
        services->tun()->disableVpn();
    notify(wanted ? u"正在开启 TUN..."_s : u"正在关闭 TUN..."_s);

    auto setWanted = [&](bool enable) {
        if (services && services->tun())
            services->tun()->setTunWanted(enable);
    };
    auto setReal = [&](bool enable) {
        if (services && services->tun())
            services->tun()->setRealTunEnabled(enable);
    };

    std::exception_ptr failure;
    try {
        bool ready = true;
        if (wanted) {
            auto checking = ensureRuntimeConfigReadyForTun();
            ready = co_await checking;
            if (!self || !services)
                co_return;
        }
        if (!ready) {
            setReal(false);
            setWanted(false);
            notify(u"节点配置需要重新同步，TUN 已保持关闭"_s);
        } else {
            setWanted(wanted);
            if (services->tun())
                services->tun()->updateConfigDebounce();
            auto waiting = waitTunRuntimeState(wanted);
            const bool reached = co_await waiting;
            if (!self)
                co_return;
            if (!reached)
                notify(wanted ? u"TUN 已提交，后台正在启动"_s : u"TUN 已提交，后台正在关闭"_s);
            else
                notify(wanted ? u"TUN 已开启"_s : u"TUN 已关闭"_s);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        setReal(!wanted);
        setWanted(!wanted);
        if (isTimeoutError(failure))
            notify(wanted ? u"TUN 启动超时，请关闭其它代理/VPN/TUN 后重试"_s : u"TUN 关闭超时，请稍后重试"_s);
        else
            notify(brand::friendlyGatewayError(failure), platform::MessageKind::failure);
    }
    finish();
}

QCoro::Task<bool> TovraShellTun::waitTunRuntimeState(bool target)
{
    QPointer<TovraShellServices> services = context_.services();
    auto inEffect = [&] { return services && services->tun() && services->tun()->realTunEnabled() == target; };
    if (!services)
        co_return false;
    const std::chrono::milliseconds limit = services->tunWaitLimit;
    const std::chrono::milliseconds interval = services->tunPollInterval;
    QElapsedTimer clock;
    clock.start();
    QPointer self{this};
    do {
        if (inEffect())
            co_return true;
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(interval);
        co_await timer;
        if (!self)
            co_return false;
    } while (std::chrono::milliseconds(clock.elapsed()) < limit);
    co_return inEffect();
}

QCoro::Task<bool> TovraShellTun::ensureRuntimeConfigReadyForTun()
{
    if (runtimeProfile_.hasRuntimeConfig(runtimeProfile_.currentProfile()))
        co_return true;
    if (context_.session() && account_.current() && hasActivePlan(account_.current(), context_.nowMs() / 1000)) {
        QPointer self{this};
        std::exception_ptr failure;
        try {
            auto syncing = runtimeProfile_.syncRuntimeProfileForAccount(*context_.session(), *account_.current(),
                                                                        {.apply = false, .silent = true});
            co_await syncing;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return false;
        if (failure) {
            context_.showFailure(failure);
            co_return false;
        }
        co_return runtimeProfile_.hasRuntimeConfig(runtimeProfile_.currentProfile());
    }
    if (context_.mounted())
        context_.frame().showNotifier(u"节点配置需要重新同步，请刷新节点或重新登录"_s);
    co_return false;
}

// ---- the chained exit proxy --------------------------------------------------------

void TovraShellTun::updateChainSettings(account::ChainSettingsObject* settings, const QString& group)
{
    if (!settings)
        return;
    context_.requested(u"updateChainSettings"_s,
                       {settings->enabled(), settings->settings().entry.value_or(QString()), group});
    context_.startDetached(
        updateChainSettings(settings->settings(), group.isEmpty() ? std::nullopt : std::optional(group)),
        u"updateChainSettings"_s);
}

QCoro::Task<void> TovraShellTun::updateChainSettings(TovraChainSettings settings, std::optional<QString> group)
{
    QPointer self{this};
    ++chainSaves_;
    const auto saved = qScopeGuard([&] {
        if (self)
            --chainSaves_;
    });
    setChainSettings(settings);
    QPointer<TovraShellServices> services = context_.services();
    if (!services)
        co_return;
    // The core receives the stored settings: when they could not be stored,
    // applying would not give the user what the panel shows, so say so.
    if (services->tun() && !services->tun()->saveChainSettings(settings)) {
        commonPrint().log(u"the chain settings could not be stored"_s, LogLevel::warning);
        if (context_.mounted())
            context_.frame().showNotifier(u"链式代理保存失败，请重试"_s);
        co_return;
    }
    const QString entry = settings.entry.value_or(QString()).trimmed();
    if (settings.enabled && group && !entry.isEmpty() && services->nodeSelection()) {
        ProxySelectionUpdates selection;
        selection.insert(*group, entry);
        std::exception_ptr refused;
        try {
            auto keeping = services->nodeSelection()->keep(selection);
            co_await keeping;
        } catch (...) {
            refused = std::current_exception();
        }
        if (!self || !services)
            co_return;
        // Not kept: the group's stored node stays its choice and the road
        // sends it again, so the entry is not sent over it.
        if (!refused) {
            if (services->nodeSelection())
                services->nodeSelection()->sendSoon(selection);
        } else if (context_.mounted()) {
            context_.frame().showNotifier(brand::refusedWriteText(services->frameHooks().textContext(),
                                                                  brand::RefusedChange::nodeChoice, refused),
                                          platform::MessageKind::failure);
        }
    }
    if (services->profiles()) {
        auto applying = services->profiles()->applyProfile();
        co_await applying;
        if (!self)
            co_return;
    }
    if (!context_.mounted())
        co_return;
    if (!settings.enabled) {
        context_.frame().showNotifier(u"链式代理已关闭"_s);
        co_return;
    }
    if (!settings.ready()) {
        context_.frame().showNotifier(u"链式代理已保存，补全落地代理后生效"_s);
        co_return;
    }
    // Applied only when the configuration the core took holds this chain
    // and the running proxy reads it. An entry that is a group, a send that
    // failed, a stopped proxy or global mode leave it out; the settings are
    // saved all the same, so the message says that first, then why they do
    // not act yet.
    const TovraChainState effect =
        tovraChainEffectFor(services && services->tun() ? services->tun()->chainInRun() : TovraChainInRun{}, settings);
    context_.frame().showNotifier(effect == TovraChainState::applied ? u"链式代理已应用"_s
                                                                      : chainSavedNotInEffectMessage(effect, entry));
}

} // namespace tovra::pages::account
