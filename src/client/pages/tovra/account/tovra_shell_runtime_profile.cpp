/*
 * Keeps the account's runtime profile usable: reuses a fresh one, downloads a new one, falls back
 * to the cached one, or clears it when no plan is active. syncRuntimeProfileForAccount leads
 * through this: restoreFreshRuntimeProfile first, then installRuntimeProfile, and after an
 * exception restoreRuntimeProfileFromCache. Where these change the current profile they go through
 * makeCurrentAndApply, which applies it only when asked. A sync that has a profile in place may
 * start a detached delay test, whose two fields keep test runs from overlapping and from repeating
 * for the same profile.
 */
#include "pages/tovra/account/tovra_shell_runtime_profile.h"

#include "pages/tovra/account/node_display.h"
#include "pages/tovra/account/tovra_shell_client_data.h"

#include "pages/tovra/brand/gateway_error_texts.h"
#include "pages/tovra/account/plan_helpers.h"
#include "pages/tovra/account/tovra_account_snapshot.h"
#include "pages/tovra/account/tovra_shell_services.h"

#include "common/print.h"
#include "gateway/gateway_client.h"
#include "profile_config/config_errors.h"
#include "profile_config/tovra_runtime_config.h"
#include "views/frame_services.h"
#include "common/traced_error.h"

#include <qcoro/qcorotimer.h>

#include <stdexcept>

namespace tovra::pages::account {

namespace {

const QString cachedProfileUsedText = u"网络波动，已使用上次可用配置"_s;
// Twelve looks at the groups, with an update and a pause between them: at most eleven of each.
constexpr int displayGroupAttempts = 12;

// A refused configuration: its reason is the core's own words (or the
// client's check's), not a gateway's error. Read as one, a core's "token
// expired" passed for a lost session.
std::optional<QString> refusalOf(const std::exception_ptr& failure)
{
    // Rethrowing is how the type of a stored exception is found out. The pointer must not be null.
    // A result of nullopt means some other failure, not a missing one.
    try {
        std::rethrow_exception(failure);
    } catch (const ProfileConfigError& refusal) {
        return refusal.message();
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

TovraShellRuntimeProfile::TovraShellRuntimeProfile(ShellPartContext& context, const TovraShellClientData& clientData)
    : QObject(&context), context_(context), clientData_(clientData)
{}

// Gives nullopt both when the services are missing and when no profile is current; callers cannot
// tell the two apart.
std::optional<Profile> TovraShellRuntimeProfile::currentProfile() const
{
    return context_.services() && context_.services()->profiles() ? context_.services()->profiles()->currentProfile()
                                                                  : std::nullopt;
}

// A profile that is not a runtime profile needs no configuration from the store and so counts as
// having one.
bool TovraShellRuntimeProfile::hasRuntimeConfig(const std::optional<Profile>& profile) const
{
    if (!isTovraRuntimeProfile(profile))
        return true;
    return context_.services() && context_.services()->runtimeProfiles()
           && context_.services()->runtimeProfiles()->hasRuntimeConfig(profile);
}

bool TovraShellRuntimeProfile::workingProfileInPlace() const
{
    // The profile itself is checked first, because hasRuntimeConfig alone does not say that there
    // is one.
    const std::optional<Profile> current = currentProfile();
    return current && hasRuntimeConfig(current);
}

// A current runtime profile is the base for its own refresh; otherwise, also when the user's own
// profile is current, a new one is started.
Profile TovraShellRuntimeProfile::runtimeProfileTemplate() const
{
    const std::optional<Profile> current = currentProfile();
    return isTovraRuntimeProfile(current) ? *current : Profile::normal(u"tovra"_s);
}

QCoro::Task<std::optional<Profile>> TovraShellRuntimeProfile::restoreCachedRuntimeProfile()
{
    if (!context_.services() || !context_.services()->runtimeProfiles())
        co_return std::nullopt;
    auto restoring = context_.services()->runtimeProfiles()->restoreRuntimeProfile(runtimeProfileTemplate());
    std::optional<Profile> restored = co_await restoring;
    co_return restored;
}

// Holds the services rather than this object, since nothing of its own is used after the await.
// With apply false the profile just becomes current. A failing apply is thrown to the caller.
QCoro::Task<void> TovraShellRuntimeProfile::makeCurrentAndApply(Profile profile, bool apply)
{
    QPointer<TovraShellServices> services = context_.services();
    if (!services || !services->profiles())
        co_return;
    services->profiles()->makeProfileCurrent(profile);
    if (apply) {
        auto applying = services->profiles()->applyProfile();
        co_await applying;
    }
}

// False only for a current runtime profile that has its configuration and is fresh. The user's own
// profile therefore answers true.
bool TovraShellRuntimeProfile::runtimeProfileNeedsRefresh() const
{
    const std::optional<Profile> current = currentProfile();
    return !(isTovraRuntimeProfile(current) && hasRuntimeConfig(current)
             && isRuntimeProfileFresh(current, context_.nowMs()));
}

// Brings the runtime profile in line with the account's plan and reports how it went. Gateway,
// configuration and apply failures in the main attempt become the outcome and, unless silent, a
// notice, so callers read the result instead of catching them.
QCoro::Task<RuntimeSyncOutcome> TovraShellRuntimeProfile::syncRuntimeProfileForAccount(GatewaySession session,
                                                                                      GatewayAccount account,
                                                                                      RuntimeSyncOptions options)
{
    const bool apply = options.apply;
    context_.step(u"syncRuntimeProfileForAccount"_s);
    QPointer self{this};
    // The plan check takes seconds while the clock gives milliseconds: 90500 ms becomes 90 s.
    if (!hasActivePlan(account, context_.nowMs() / 1000)) {
        // Here apply decides whether the proxy is stopped: a caller that wants the core left alone
        // gets only the stored data cleared.
        auto clearing = clearRuntimeProfileForNoPlan(apply);
        co_await clearing;
        co_return {};
    }
    std::exception_ptr failure;
    try {
        // A forced refresh skips the reuse and goes straight to the download.
        if (!options.forceRuntimeRefresh) {
            auto reusing = restoreFreshRuntimeProfile(apply);
            const std::optional<Profile> fresh = co_await reusing;
            if (!self)
                co_return {.inPlace = fresh.has_value()};
            if (fresh) {
                if (apply && options.autoTestDelay)
                    autoTestNodeDelay(options.forceDelayTest, fresh->id);
                co_return {.inPlace = true};
            }
        }
        auto installing = installRuntimeProfile(session, apply);
        const Profile installed = co_await installing;
        if (self && apply && options.autoTestDelay)
            autoTestNodeDelay(options.forceDelayTest, installed.id);
        co_return {.inPlace = true};
    } catch (...) {
        failure = std::current_exception();
    }
    // Read before the check of self because it needs nothing from the object, so the outcome can
    // name a refusal even after the shell has ended.
    const std::optional<QString> refusal = refusalOf(failure);
    if (!self)
        co_return {.refused = refusal.has_value()};
    commonPrint().log(u"syncRuntimeProfileForAccount: "_s + errorText(failure), LogLevel::warning);
    // This fallback takes the cached profile whatever its age, unlike the reuse above, which
    // insists on a fresh one.
    auto restoring = restoreRuntimeProfileFromCache(apply);
    const bool restored = co_await restoring;
    if (!self)
        co_return {.inPlace = restored, .refused = refusal.has_value()};
    // A restored profile brings the milder notice that the last working configuration is in use.
    // Without one, the user sees the refusal's own words or, for other failures, the gateway's
    // error text.
    if (!options.silent && context_.mounted()) {
        if (restored)
            context_.frame().showNotifier(cachedProfileUsedText);
        else
            context_.frame().showNotifier(refusal ? *refusal : brand::friendlyGatewayError(failure),
                                          platform::MessageKind::failure);
    }
    // Both can be true at once: the new configuration was refused and the cached one took its
    // place.
    co_return {.inPlace = restored, .refused = refusal.has_value()};
}

// Downloads, saves, then makes the profile current. A failure is thrown at whichever step it
// happens, which is what sends the sync to its cached fallback.
QCoro::Task<Profile> TovraShellRuntimeProfile::installRuntimeProfile(GatewaySession session, bool apply)
{
    context_.step(u"installRuntimeProfile"_s);
    if (!context_.services() || !context_.services()->runtimeProfiles())
        throw TracedRuntimeError("no runtime configuration holder");
    QPointer self{this};
    auto downloading = context_.services()->gateway().downloadConfig(std::move(session));
    const GatewayConfigDownload download = co_await downloading;
    // There is no profile to return yet, so the end of the shell has to be an exception too.
    if (!self || !context_.services())
        throw TracedRuntimeError("the shell has ended");
    // The holder checks the configuration before it changes anything: a
    // refused one leaves the runtime profile in place.
    if (!context_.services()->runtimeProfiles())
        throw TracedRuntimeError("no runtime configuration holder");
    // The template is taken after the download, so it reflects the profile that is current now and
    // not the one from before the wait.
    auto saving = context_.services()->runtimeProfiles()->saveRuntimeProfile(download.bytes, runtimeProfileTemplate(),
                                                                             download.subscriptionInfo);
    Profile saved = co_await saving;
    // The configuration is already saved; the caller gets the profile, but it is not made current.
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
    // Already current and fresh, so it is returned as it stands, without being applied again.
    if (isRuntimeProfileFresh(current, context_.nowMs()) && hasRuntimeConfig(current))
        co_return current;
    QPointer self{this};
    auto restoring = restoreCachedRuntimeProfile();
    const std::optional<Profile> cached = co_await restoring;
    // A stale cached profile counts as none here, which makes the sync download a new one.
    if (!self || !cached || !isRuntimeProfileFresh(cached, context_.nowMs()))
        co_return std::nullopt;
    auto making = makeCurrentAndApply(*cached, apply);
    co_await making;
    co_return cached;
}

// Returns whether a cached profile was found and the shell still exists, not whether the core
// accepted it.
QCoro::Task<bool> TovraShellRuntimeProfile::restoreRuntimeProfileFromCache(bool apply)
{
    context_.step(u"restoreRuntimeProfileFromCache"_s);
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
    QPointer<TovraShellServices> services = context_.services();
    if (!services)
        co_return;
    // Read before the clearing, since its id is needed afterwards to forget the groups.
    const std::optional<Profile> current = currentProfile();
    if (RuntimeProfileStore* store = services->runtimeProfiles()) {
        store->clearRuntimeConfig();
        store->clearRuntimeCache();
    }
    if (!services->profiles())
        co_return;
    services->profiles()->forgetProfileGroups(current ? std::optional<qint64>(current->id) : std::nullopt);
    if (stopService) {
        // A proxy that fails to stop is only logged, so a sign-in without a plan goes on instead
        // of ending in an error.
        try {
            auto stopping = services->profiles()->stopProxy();
            co_await stopping;
        } catch (...) {
            commonPrint().log(u"clearRuntimeProfileForNoPlan: "_s + errorText(std::current_exception()),
                              LogLevel::warning);
        }
    }
}

// Detached, so a sync reports its result without waiting for the delay test.
void TovraShellRuntimeProfile::autoTestNodeDelay(bool force, qint64 profileId)
{
    context_.step(force ? u"autoTestNodeDelay(force)"_s : u"autoTestNodeDelay"_s);
    context_.startDetached(runAutoTestNodeDelay(force, profileId), u"autoTestNodeDelay"_s);
}

QCoro::Task<void> TovraShellRuntimeProfile::runAutoTestNodeDelay(bool force, qint64 profileId)
{
    // One test at a time: a request during a running test is dropped, even a forced one.
    if (autoDelayTesting_)
        co_return;
    // After profile 7 was tested, an unforced call for 7 ends here, while one for 8 or a forced
    // one for 7 goes on.
    if (!force && lastAutoDelayProfileId_ == profileId)
        co_return;
    autoDelayTesting_ = true;
    QPointer self{this};
    try {
        auto waiting = waitForDisplayNodeGroup();
        const std::optional<NodeDelayTarget> target = co_await waiting;
        if (!self)
            co_return;
        if (target && context_.services() && context_.services()->nodeGroups()) {
            auto testing =
                context_.services()->nodeGroups()->testNodeDelays(clientData_.config(), target->group, target->proxies);
            const bool tested = co_await testing;
            if (!self)
                co_return;
            // Remembered only after a successful test, so the next unforced call tries again when
            // the nodes were not tested.
            if (tested)
                lastAutoDelayProfileId_ = profileId;
        }
    } catch (...) {
        // Not reported: the user may test the nodes by hand.
    }
    // Reached after success, after an exception and when no group was found. Without it no later
    // automatic test could start.
    if (self)
        autoDelayTesting_ = false;
}

// Looks for a display group that has nodes, asking for an update of the groups between looks.
// Gives nullopt when the attempts run out or the view or a service goes away.
QCoro::Task<std::optional<NodeDelayTarget>> TovraShellRuntimeProfile::waitForDisplayNodeGroup()
{
    QPointer self{this};
    for (int attempt = 1; attempt <= displayGroupAttempts; ++attempt) {
        if (!self || !context_.mounted() || !context_.services() || !context_.services()->nodeGroups())
            co_return std::nullopt;
        const std::optional<Group> group = tovraDisplayGroup(context_.services()->nodeGroups()->currentGroups());
        QList<Proxy> proxies = tovraDisplayProxies(group);
        if (group && !proxies.isEmpty())
            co_return NodeDelayTarget{*group, std::move(proxies)};
        // No look follows the last attempt, so another update and pause would be wasted.
        if (attempt == displayGroupAttempts)
            break;
        try {
            auto updating = context_.services()->nodeGroups()->updateGroups();
            co_await updating;
        } catch (...) {
            // The next look may still find them.
        }
        // The update may have outlasted the services, and the pause length is read from them next.
        if (!self || !context_.services() || !context_.services()->nodeGroups())
            co_return std::nullopt;
        auto pausing = QCoro::sleepFor(context_.services()->displayGroupRetryDelay);
        co_await pausing;
    }
    co_return std::nullopt;
}

} // namespace tovra::pages::account
