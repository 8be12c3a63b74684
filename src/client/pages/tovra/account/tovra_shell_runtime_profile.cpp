// The shell's runtime profile: the service's configuration kept in step with
// the account's plan, made current and handed to the core.
#include "pages/tovra/account/tovra_shell_state.h"

#include "pages/tovra/brand/gateway_error_texts.h"
#include "pages/tovra/account/plan_helpers.h"
#include "pages/tovra/account/tovra_account_snapshot.h"
#include "pages/tovra/account/tovra_shell_services.h"

#include "common/print.h"
#include "gateway/gateway_client.h"
#include "profile_config/tovra_runtime_config.h"
#include "views/frame_services.h"

#include <stdexcept>

namespace tovra::shell {

namespace {

const QString cachedProfileUsedText = u"网络波动，已使用上次可用配置"_s;
const QString currentProfileKeptText = u"网络波动，已保留当前可用配置"_s;
const QString nodeUpdateFailedText = u"节点更新失败，请稍后重试。"_s;

// A modal message nobody waits on beyond its closing; without a window to
// show it in, it is logged.
QCoro::Task<void> showModal(QString text, QString title)
{
    try {
        MessageOptions options;
        options.title = std::move(title);
        auto shown = frame::showMessage(std::move(text), options);
        co_await shown;
    } catch (...) {
        commonPrint().log(u"showMessage: "_s + errorText(std::current_exception()), LogLevel::warning);
    }
}

} // namespace

qint64 TovraShellState::nowMs() const
{
    return services_ && services_->nowMs ? services_->nowMs() : QDateTime::currentMSecsSinceEpoch();
}

std::optional<Profile> TovraShellState::currentProfile() const
{
    return services_ && services_->currentProfile ? services_->currentProfile() : std::nullopt;
}

bool TovraShellState::hasRuntimeConfig(const std::optional<Profile>& profile) const
{
    if (!isTovraRuntimeProfile(profile))
        return true;
    return services_ && services_->hasRuntimeConfig && services_->hasRuntimeConfig(profile);
}

Profile TovraShellState::runtimeProfileTemplate() const
{
    const std::optional<Profile> current = currentProfile();
    return isTovraRuntimeProfile(current) ? *current : Profile::normal(u"tovra"_s);
}

QCoro::Task<std::optional<Profile>> TovraShellState::restoreCachedRuntimeProfile()
{
    if (!services_ || !services_->restoreRuntimeProfile)
        co_return std::nullopt;
    auto restoring = services_->restoreRuntimeProfile(runtimeProfileTemplate());
    std::optional<Profile> restored = co_await restoring;
    co_return restored;
}

QCoro::Task<void> TovraShellState::makeCurrentAndApply(Profile profile, bool apply)
{
    QPointer<TovraShellServices> services = services_;
    if (!services)
        co_return;
    if (services->makeProfileCurrent)
        services->makeProfileCurrent(profile);
    if (apply && services->applyProfile) {
        auto applying = services->applyProfile();
        co_await applying;
    }
}

bool TovraShellState::runtimeProfileNeedsRefresh() const
{
    const std::optional<Profile> current = currentProfile();
    return !(isTovraRuntimeProfile(current) && hasRuntimeConfig(current) && isRuntimeProfileFresh(current, nowMs()));
}

QCoro::Task<bool> TovraShellState::syncRuntimeProfileForAccount(GatewaySession session, GatewayAccount account,
                                                                bool apply, bool autoTestDelay, bool forceDelayTest,
                                                                bool forceRuntimeRefresh, bool silent)
{
    step(u"syncRuntimeProfileForAccount"_s);
    QPointer self{this};
    if (!hasActivePlan(account, nowMs() / 1000)) {
        auto clearing = clearRuntimeProfileForNoPlan(apply);
        co_await clearing;
        co_return false;
    }
    std::exception_ptr failure;
    try {
        if (!forceRuntimeRefresh) {
            auto reusing = restoreFreshRuntimeProfile(apply);
            const std::optional<Profile> fresh = co_await reusing;
            if (!self)
                co_return fresh.has_value();
            if (fresh) {
                if (apply && autoTestDelay)
                    autoTestNodeDelay(forceDelayTest, fresh->id);
                co_return true;
            }
        }
        auto installing = installRuntimeProfile(session, apply);
        const Profile installed = co_await installing;
        if (self && apply && autoTestDelay)
            autoTestNodeDelay(forceDelayTest, installed.id);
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
    if (!silent && mounted_)
        frame::showNotifier(restored ? cachedProfileUsedText : friendlyGatewayError(failure));
    co_return restored;
}

QCoro::Task<Profile> TovraShellState::installRuntimeProfile(GatewaySession session, bool apply)
{
    step(u"installRuntimeProfile"_s);
    if (!services_ || !services_->saveRuntimeProfile)
        throw std::runtime_error("no runtime configuration holder");
    QPointer self{this};
    auto downloading = services_->gateway().downloadConfig(std::move(session));
    const GatewayConfigDownload download = co_await downloading;
    if (!self || !services_)
        throw std::runtime_error("the shell has ended");
    // The holder checks the configuration before it changes anything: a
    // refused one leaves the runtime profile in place.
    auto saving = services_->saveRuntimeProfile(download.bytes, runtimeProfileTemplate(), download.subscriptionInfo);
    Profile saved = co_await saving;
    if (!self)
        co_return saved;
    auto making = makeCurrentAndApply(saved, apply);
    co_await making;
    co_return saved;
}

QCoro::Task<std::optional<Profile>> TovraShellState::restoreFreshRuntimeProfile(bool apply)
{
    const std::optional<Profile> current = currentProfile();
    // The user's own profile is current: no runtime profile to reuse.
    if (current && !isTovraRuntimeProfile(current))
        co_return std::nullopt;
    if (isRuntimeProfileFresh(current, nowMs()) && hasRuntimeConfig(current))
        co_return current;
    QPointer self{this};
    auto restoring = restoreCachedRuntimeProfile();
    const std::optional<Profile> cached = co_await restoring;
    if (!self || !cached || !isRuntimeProfileFresh(cached, nowMs()))
        co_return std::nullopt;
    auto making = makeCurrentAndApply(*cached, apply);
    co_await making;
    co_return cached;
}

QCoro::Task<bool> TovraShellState::restoreRuntimeProfileFromCache(bool apply)
{
    step(u"restoreRuntimeProfileFromCache"_s);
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

QCoro::Task<void> TovraShellState::clearRuntimeProfileForNoPlan(bool stopService)
{
    QPointer<TovraShellServices> services = services_;
    if (!services)
        co_return;
    const std::optional<Profile> current = currentProfile();
    if (services->clearRuntimeConfig)
        services->clearRuntimeConfig();
    if (services->clearRuntimeCache)
        services->clearRuntimeCache();
    if (services->forgetProfileGroups)
        services->forgetProfileGroups(current ? std::optional<qint64>(current->id) : std::nullopt);
    if (stopService && services->stopProxy) {
        try {
            auto stopping = services->stopProxy();
            co_await stopping;
        } catch (...) {
            commonPrint().log(u"clearRuntimeProfileForNoPlan: "_s + errorText(std::current_exception()),
                              LogLevel::warning);
        }
    }
}

QCoro::Task<bool> TovraShellState::refreshProfile(bool forceRuntimeRefresh, bool silent)
{
    step(u"refreshProfile"_s);
    requested(u"refreshProfile"_s, {forceRuntimeRefresh, silent});
    if (!fields_.session)
        co_return false;
    QPointer self{this};
    const GatewaySession session = *fields_.session;
    std::exception_ptr failure;
    bool activePlan = false;
    bool synced = false;
    try {
        auto fetching = fetchAccount(session);
        const GatewayAccount account = co_await fetching;
        if (!self || !mounted_ || !fields_.session)
            co_return false;
        update([&](TovraShellFields& f) {
            f.account = account;
            if (account.email && !account.email->isEmpty())
                f.email = account.email;
        });
        loadInviteRecords();
        loadOrders(true);
        loadTrafficRecords(true);
        activePlan = hasActivePlan(account, nowMs() / 1000);
        auto syncing =
            syncRuntimeProfileForAccount(*fields_.session, account, true, true, !silent, forceRuntimeRefresh);
        synced = co_await syncing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !mounted_)
        co_return false;
    if (!failure) {
        if (activePlan && synced)
            co_return true;
        if (silent)
            co_return false;
        if (activePlan) {
            frame::showNotifier(hasRuntimeConfig(currentProfile()) ? currentProfileKeptText : nodeUpdateFailedText);
            co_return false;
        }
        auto showing = showModal(u"请先购买套餐，购买成功后再更新节点配置。"_s, u"暂无套餐"_s);
        co_await showing;
        co_return false;
    }
    if (silent)
        co_return false;
    if (!isAuthExpired(failure)) {
        frame::showNotifier(friendlyGatewayError(failure));
        co_return false;
    }
    if (isRefreshTokenInvalid(failure)) {
        auto clearing = clearSession();
        co_await clearing;
        if (self && mounted_) {
            auto showing = showModal(u"请重新登录后继续使用。"_s, u"登录已失效"_s);
            co_await showing;
        }
        co_return false;
    }
    auto showing = showModal(friendlyGatewayError(failure), u"登录状态异常"_s);
    co_await showing;
    co_return false;
}

} // namespace tovra::shell
