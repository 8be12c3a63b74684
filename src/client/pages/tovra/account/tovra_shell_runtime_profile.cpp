#include "pages/tovra/account/tovra_shell_runtime_profile.h"

#include "pages/tovra/account/node_display.h"
#include "pages/tovra/account/shell_account_actions.h"
#include "pages/tovra/account/tovra_shell_account.h"
#include "pages/tovra/account/tovra_shell_state.h"

#include "pages/tovra/brand/gateway_error_texts.h"
#include "pages/tovra/account/plan_helpers.h"
#include "pages/tovra/account/tovra_account_snapshot.h"
#include "pages/tovra/account/tovra_shell_services.h"

#include "common/print.h"
#include "gateway/gateway_client.h"
#include "profile_config/tovra_runtime_config.h"
#include "views/frame_services.h"

#include <qcoro/qcorotimer.h>

#include <stdexcept>

namespace tovra::pages::account {

namespace {

const QString cachedProfileUsedText = u"网络波动，已使用上次可用配置"_s;
const QString currentProfileKeptText = u"网络波动，已保留当前可用配置"_s;
const QString nodeUpdateFailedText = u"节点更新失败，请稍后重试。"_s;
constexpr int displayGroupAttempts = 12;

// A modal message nobody waits on beyond its closing; without a window to
// show it in, it is logged.
QCoro::Task<void> showModal(PageFrame* frame, QString text, QString title)
{
    try {
        MessageOptions options;
        options.title = std::move(title);
        auto shown = frame->showMessage(std::move(text), options);
        co_await shown;
    } catch (...) {
        commonPrint().log(u"showMessage: "_s + errorText(std::current_exception()), LogLevel::warning);
    }
}

} // namespace

TovraShellRuntimeProfile::TovraShellRuntimeProfile(TovraShellState& shell) : QObject(&shell), shell_(shell) {}

std::optional<Profile> TovraShellRuntimeProfile::currentProfile() const
{
    return shell_.services() && shell_.services()->profiles() ? shell_.services()->profiles()->currentProfile()
                                                              : std::nullopt;
}

bool TovraShellRuntimeProfile::hasRuntimeConfig(const std::optional<Profile>& profile) const
{
    if (!isTovraRuntimeProfile(profile))
        return true;
    return shell_.services() && shell_.services()->runtimeProfiles()
           && shell_.services()->runtimeProfiles()->hasRuntimeConfig(profile);
}

Profile TovraShellRuntimeProfile::runtimeProfileTemplate() const
{
    const std::optional<Profile> current = currentProfile();
    return isTovraRuntimeProfile(current) ? *current : Profile::normal(u"tovra"_s);
}

QCoro::Task<std::optional<Profile>> TovraShellRuntimeProfile::restoreCachedRuntimeProfile()
{
    if (!shell_.services() || !shell_.services()->runtimeProfiles())
        co_return std::nullopt;
    auto restoring = shell_.services()->runtimeProfiles()->restoreRuntimeProfile(runtimeProfileTemplate());
    std::optional<Profile> restored = co_await restoring;
    co_return restored;
}

QCoro::Task<void> TovraShellRuntimeProfile::makeCurrentAndApply(Profile profile, bool apply)
{
    QPointer<TovraShellServices> services = shell_.services();
    if (!services || !services->profiles())
        co_return;
    services->profiles()->makeProfileCurrent(profile);
    if (apply) {
        auto applying = services->profiles()->applyProfile();
        co_await applying;
    }
}

bool TovraShellRuntimeProfile::runtimeProfileNeedsRefresh() const
{
    const std::optional<Profile> current = currentProfile();
    return !(isTovraRuntimeProfile(current) && hasRuntimeConfig(current)
             && isRuntimeProfileFresh(current, shell_.nowMs()));
}

QCoro::Task<bool> TovraShellRuntimeProfile::syncRuntimeProfileForAccount(GatewaySession session, GatewayAccount account,
                                                                         RuntimeSyncOptions options)
{
    const bool apply = options.apply;
    shell_.step(u"syncRuntimeProfileForAccount"_s);
    QPointer self{this};
    if (!hasActivePlan(account, shell_.nowMs() / 1000)) {
        auto clearing = clearRuntimeProfileForNoPlan(apply);
        co_await clearing;
        co_return false;
    }
    std::exception_ptr failure;
    try {
        if (!options.forceRuntimeRefresh) {
            auto reusing = restoreFreshRuntimeProfile(apply);
            const std::optional<Profile> fresh = co_await reusing;
            if (!self)
                co_return fresh.has_value();
            if (fresh) {
                if (apply && options.autoTestDelay)
                    autoTestNodeDelay(options.forceDelayTest, fresh->id);
                co_return true;
            }
        }
        auto installing = installRuntimeProfile(session, apply);
        const Profile installed = co_await installing;
        if (self && apply && options.autoTestDelay)
            autoTestNodeDelay(options.forceDelayTest, installed.id);
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    commonPrint().log(u"syncRuntimeProfileForAccount: "_s + errorText(failure), LogLevel::warning);
    auto restoring = restoreRuntimeProfileFromCache(apply);
    const bool restored = co_await restoring;
    if (!self)
        co_return restored;
    if (!options.silent && shell_.mounted())
        shell_.frame().showNotifier(restored ? cachedProfileUsedText : brand::friendlyGatewayError(failure),
                                    restored ? platform::MessageKind::byText : platform::MessageKind::failure);
    co_return restored;
}

QCoro::Task<Profile> TovraShellRuntimeProfile::installRuntimeProfile(GatewaySession session, bool apply)
{
    shell_.step(u"installRuntimeProfile"_s);
    if (!shell_.services() || !shell_.services()->runtimeProfiles())
        throw std::runtime_error("no runtime configuration holder");
    QPointer self{this};
    auto downloading = shell_.services()->gateway().downloadConfig(std::move(session));
    const GatewayConfigDownload download = co_await downloading;
    if (!self || !shell_.services())
        throw std::runtime_error("the shell has ended");
    // The holder checks the configuration before it changes anything: a
    // refused one leaves the runtime profile in place.
    if (!shell_.services()->runtimeProfiles())
        throw std::runtime_error("no runtime configuration holder");
    auto saving = shell_.services()->runtimeProfiles()->saveRuntimeProfile(download.bytes, runtimeProfileTemplate(),
                                                                           download.subscriptionInfo);
    Profile saved = co_await saving;
    if (!self)
        co_return saved;
    auto making = makeCurrentAndApply(saved, apply);
    co_await making;
    co_return saved;
}

QCoro::Task<std::optional<Profile>> TovraShellRuntimeProfile::restoreFreshRuntimeProfile(bool apply)
{
    const std::optional<Profile> current = currentProfile();
    // The user's own profile is current: no runtime profile to reuse.
    if (current && !isTovraRuntimeProfile(current))
        co_return std::nullopt;
    if (isRuntimeProfileFresh(current, shell_.nowMs()) && hasRuntimeConfig(current))
        co_return current;
    QPointer self{this};
    auto restoring = restoreCachedRuntimeProfile();
    const std::optional<Profile> cached = co_await restoring;
    if (!self || !cached || !isRuntimeProfileFresh(cached, shell_.nowMs()))
        co_return std::nullopt;
    auto making = makeCurrentAndApply(*cached, apply);
    co_await making;
    co_return cached;
}

QCoro::Task<bool> TovraShellRuntimeProfile::restoreRuntimeProfileFromCache(bool apply)
{
    shell_.step(u"restoreRuntimeProfileFromCache"_s);
    QPointer self{this};
    auto restoring = restoreCachedRuntimeProfile();
    const std::optional<Profile> cached = co_await restoring;
    if (!self || !cached)
        co_return false;
    // The profile is in place even when the core does not take it now.
    try {
        auto making = makeCurrentAndApply(*cached, apply);
        co_await making;
    } catch (...) {
        commonPrint().log(u"restoreRuntimeProfileFromCache: "_s + errorText(std::current_exception()),
                          LogLevel::warning);
    }
    co_return true;
}

QCoro::Task<void> TovraShellRuntimeProfile::clearRuntimeProfileForNoPlan(bool stopService)
{
    QPointer<TovraShellServices> services = shell_.services();
    if (!services)
        co_return;
    const std::optional<Profile> current = currentProfile();
    if (RuntimeProfileStore* store = services->runtimeProfiles()) {
        store->clearRuntimeConfig();
        store->clearRuntimeCache();
    }
    if (!services->profiles())
        co_return;
    services->profiles()->forgetProfileGroups(current ? std::optional<qint64>(current->id) : std::nullopt);
    if (stopService) {
        try {
            auto stopping = services->profiles()->stopProxy();
            co_await stopping;
        } catch (...) {
            commonPrint().log(u"clearRuntimeProfileForNoPlan: "_s + errorText(std::current_exception()),
                              LogLevel::warning);
        }
    }
}

QCoro::Task<bool> TovraShellRuntimeProfile::refreshProfile(bool forceRuntimeRefresh, bool silent)
{
    shell_.step(u"refreshProfile"_s);
    shell_.requested(u"refreshProfile"_s, {forceRuntimeRefresh, silent});
    if (!shell_.session()->current())
        co_return false;
    QPointer self{this};
    const GatewaySession session = *shell_.session()->current();
    std::exception_ptr failure;
    bool activePlan = false;
    bool synced = false;
    try {
        auto fetching = shell_.accountState()->fetchAccount(session);
        const GatewayAccount account = co_await fetching;
        if (!self || !shell_.mounted() || !shell_.session()->current())
            co_return false;
        shell_.accountState()->showAccount(account);
        shell_.accountActions()->startLoadAccountRecords();
        activePlan = hasActivePlan(account, shell_.nowMs() / 1000);
        auto syncing =
            syncRuntimeProfileForAccount(*shell_.session()->current(), account,
                                         {.forceDelayTest = !silent, .forceRuntimeRefresh = forceRuntimeRefresh});
        synced = co_await syncing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !shell_.mounted())
        co_return false;
    if (!failure) {
        if (activePlan && synced)
            co_return true;
        if (silent)
            co_return false;
        if (activePlan) {
            shell_.frame().showNotifier(hasRuntimeConfig(currentProfile()) ? currentProfileKeptText
                                                                           : nodeUpdateFailedText);
            co_return false;
        }
        auto showing = showModal(&shell_.frame(), u"请先购买套餐，购买成功后再更新节点配置。"_s, u"暂无套餐"_s);
        co_await showing;
        co_return false;
    }
    if (silent)
        co_return false;
    if (!brand::isAuthExpired(failure)) {
        shell_.frame().showNotifier(brand::friendlyGatewayError(failure), platform::MessageKind::failure);
        co_return false;
    }
    if (brand::isRefreshTokenInvalid(failure)) {
        auto clearing = shell_.session()->clearSession();
        co_await clearing;
        if (self && shell_.mounted()) {
            auto showing = showModal(&shell_.frame(), u"请重新登录后继续使用。"_s, u"登录已失效"_s);
            co_await showing;
        }
        co_return false;
    }
    auto showing = showModal(&shell_.frame(), brand::friendlyGatewayError(failure), u"登录状态异常"_s);
    co_await showing;
    co_return false;
}

void TovraShellRuntimeProfile::autoTestNodeDelay(bool force, qint64 profileId)
{
    shell_.step(force ? u"autoTestNodeDelay(force)"_s : u"autoTestNodeDelay"_s);
    shell_.startDetached(runAutoTestNodeDelay(force, profileId), u"autoTestNodeDelay"_s);
}

QCoro::Task<void> TovraShellRuntimeProfile::runAutoTestNodeDelay(bool force, qint64 profileId)
{
    if (autoDelayTesting_)
        co_return;
    if (!force && lastAutoDelayProfileId_ == profileId)
        co_return;
    autoDelayTesting_ = true;
    QPointer self{this};
    try {
        auto waiting = waitForDisplayNodeGroup();
        const std::optional<NodeDelayTarget> target = co_await waiting;
        if (!self)
            co_return;
        if (target && shell_.services() && shell_.services()->nodeGroups()) {
            auto testing = shell_.services()->nodeGroups()->testNodeDelays(shell_.clientData()->config(), target->group,
                                                                           target->proxies);
            const bool tested = co_await testing;
            if (!self)
                co_return;
            if (tested)
                lastAutoDelayProfileId_ = profileId;
        }
    } catch (...) {
        // Not reported: the user may test the nodes by hand.
    }
    if (self)
        autoDelayTesting_ = false;
}

QCoro::Task<std::optional<NodeDelayTarget>> TovraShellRuntimeProfile::waitForDisplayNodeGroup()
{
    QPointer self{this};
    for (int attempt = 1; attempt <= displayGroupAttempts; ++attempt) {
        if (!self || !shell_.mounted() || !shell_.services() || !shell_.services()->nodeGroups())
            co_return std::nullopt;
        const std::optional<Group> group = tovraDisplayGroup(shell_.services()->nodeGroups()->currentGroups());
        QList<Proxy> proxies = tovraDisplayProxies(group);
        if (group && !proxies.isEmpty())
            co_return NodeDelayTarget{*group, std::move(proxies)};
        if (attempt == displayGroupAttempts)
            break;
        try {
            auto updating = shell_.services()->nodeGroups()->updateGroups();
            co_await updating;
        } catch (...) {
            // The next look may still find them.
        }
        if (!self || !shell_.services() || !shell_.services()->nodeGroups())
            co_return std::nullopt;
        auto pausing = QCoro::sleepFor(shell_.services()->displayGroupRetryDelay);
        co_await pausing;
    }
    co_return std::nullopt;
}

} // namespace tovra::pages::account
