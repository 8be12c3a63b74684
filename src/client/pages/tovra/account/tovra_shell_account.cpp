/*
 * Fetches the signed-in account, falls back step by step when the gateway does not deliver it, and
 * holds the account shown. fetchAccount drives the chain: fetchAccountOnce asks the account route
 * and completes an answer without a plan, an expired session is refreshed for one more try, and
 * failures that permit a fallback go on to the subscription, the runtime profile and the stored
 * snapshot. Results are stored as the snapshot on the way, so a later failure can draw on them.
 * The coroutines watch themselves with a QPointer and leave the members alone once the object is
 * gone.
 */
#include "pages/tovra/account/tovra_shell_account.h"

#include "pages/tovra/account/shell_check_in_data.h"
#include "pages/tovra/account/shell_startup_data.h"
#include "pages/tovra/account/tovra_shell_runtime_profile.h"
#include "common/preferences_store.h"
#include "views/record_variant.h"

#include "pages/tovra/brand/gateway_error_texts.h"
#include "pages/tovra/account/plan_helpers.h"
#include "pages/tovra/account/tovra_account_snapshot.h"
#include "pages/tovra/account/tovra_session_store.h"
#include "pages/tovra/account/tovra_shell_services.h"

#include "gateway/gateway_client.h"

namespace tovra::pages::account {

TovraShellAccount::TovraShellAccount(ShellPartContext& context, TovraShellRuntimeProfile& runtimeProfile,
                                     ShellCheckInData& checkInData)
    : QObject(&context), context_(context), runtimeProfile_(runtimeProfile), checkInData_(checkInData)
{}

QVariant TovraShellAccount::account() const { return account_ ? QVariant(toVariantMap(*account_)) : QVariant(); }

void TovraShellAccount::showAccount(const GatewayAccount& account)
{
    setCurrent(account);
    if (account.email && !account.email->isEmpty())
        Q_EMIT emailKnown(account.email);
}

void TovraShellAccount::setCurrent(std::optional<GatewayAccount> account)
{
    assignWhileShown(context_.mounted(), this, account_, std::move(account), &TovraShellAccount::accountChanged);
    recheckHomeAccountLoading();
}

void TovraShellAccount::setAccountLoading(bool loading)
{
    assignWhileShown(context_.mounted(), this, accountLoading_, loading, &TovraShellAccount::accountLoadingChanged);
}

// Depends on both the session and account_, so it must run after either changes: signed in without
// an account gives true, while a sign-out or an arriving account gives false.
void TovraShellAccount::recheckHomeAccountLoading()
{
    assignWhileShown(context_.mounted(), this, homeAccountLoading_, context_.session().has_value() && !account_,
                     &TovraShellAccount::homeAccountLoadingChanged);
}

std::optional<GatewayAccount> TovraShellAccount::loadCachedAccountSnapshot()
{
    context_.step(u"loadCachedAccountSnapshot"_s);
    return context_.services() ? loadAccountSnapshot(context_.services()->sessions().preferences()) : std::nullopt;
}

void TovraShellAccount::saveCachedAccountSnapshot(const GatewayAccount& account)
{
    if (context_.services())
        saveAccountSnapshot(context_.services()->sessions().preferences(), account);
}

GatewayAccount TovraShellAccount::storeSubscriptionAccount(const GatewaySubscription& subscription)
{
    GatewayAccount account = GatewayAccount::fromSubscription(subscription);
    if (hasPlanRecord(account))
        account = mergeAccountSnapshot(loadCachedAccountSnapshot(), account);
    saveCachedAccountSnapshot(account);
    return account;
}

QCoro::Task<GatewayAccount> TovraShellAccount::fetchAccount(GatewaySession session)
{
    context_.step(u"fetchAccount"_s);
    QPointer self{this};
    // Kept outside the handler because C++ allows no co_await in a catch block. It is also the
    // error reported when the later sources have nothing.
    std::exception_ptr first;
    try {
        auto fetching = fetchAccountOnce(session);
        GatewayAccount account = co_await fetching;
        co_return account;
    } catch (...) {
        first = std::current_exception();
    }
    if (!self)
        std::rethrow_exception(first);

    if (brand::isAuthExpired(first)) {
        // One refresh, one more try; its failure is the caller's.
        auto refreshing = context_.refreshSession(session);
        const std::optional<GatewaySession> refreshed = co_await refreshing;
        if (!self)
            std::rethrow_exception(first);
        if (!refreshed) {
            // No new session while still signed in: the refresh token is
            // missing or was refused, so this session can never work again.
            // Said as such, so that callers sign out instead of keeping it.
            if (context_.session())
                throw GatewayException(u"Invalid refresh token"_s, 401, u"AUTH_EXPIRED"_s);
            // Signed out during the refresh: the first error stands, as there is no session left
            // to sign out of.
            std::rethrow_exception(first);
        }
        // Runs with the new session and outside any try, so a second expiry goes to the caller and
        // cannot start another refresh.
        auto again = fetchAccountOnce(*refreshed);
        GatewayAccount account = co_await again;
        co_return account;
    }
    if (!brand::shouldFallbackToSubscription(first))
        std::rethrow_exception(first);

    // The account route is missing or being updated: the subscription, for
    // the session in force (a refresh may have replaced the given one).
    std::optional<GatewaySubscription> subscription;
    try {
        auto asking = context_.services()->gateway().subscription(context_.session().value_or(session));
        subscription = co_await asking;
    } catch (...) {
    }
    if (!self)
        std::rethrow_exception(first);
    if (subscription)
        co_return storeSubscriptionAccount(*subscription);

    // Unreachable as well: the usage the runtime profile carries, else the
    // last account stored with a plan.
    auto fromRuntime = runtimeAccountSnapshot(std::nullopt);
    const std::optional<GatewayAccount> runtimeAccount = co_await fromRuntime;
    if (!self)
        std::rethrow_exception(first);
    if (runtimeAccount) {
        saveCachedAccountSnapshot(*runtimeAccount);
        co_return *runtimeAccount;
    }
    const std::optional<GatewayAccount> snapshot = loadCachedAccountSnapshot();
    // A snapshot without a plan record is not offered; the caller then gets the first error, not
    // one from a fallback.
    if (hasPlanRecord(snapshot))
        co_return *snapshot;
    std::rethrow_exception(first);
}

QCoro::Task<GatewayAccount> TovraShellAccount::fetchAccountOnce(GatewaySession session)
{
    QPointer self{this};
    std::optional<GatewayAccount> account;
    std::exception_ptr failure;
    try {
        auto fetching = context_.services()->gateway().account(session);
        account = co_await fetching;
    } catch (...) {
        failure = std::current_exception();
    }
    // The answer or error is passed on as it came, without completing or storing, since both need
    // this object.
    if (!self) {
        if (failure)
            std::rethrow_exception(failure);
        co_return *account;
    }
    if (account) {
        auto completing = completeAccountWithSubscriptionSnapshot(session, *account);
        GatewayAccount completed = co_await completing;
        co_return completed;
    }
    // An expired session goes back to fetchAccount, which can refresh it; asking for the
    // subscription here would use the same expired session.
    if (brand::isAuthExpired(failure) || !brand::shouldFallbackToSubscription(failure))
        std::rethrow_exception(failure);
    // Not caught: if this fails too, its error takes the place of the account route's and decides
    // what fetchAccount does next.
    auto asking = context_.services()->gateway().subscription(session);
    const GatewaySubscription subscription = co_await asking;
    if (!self)
        co_return GatewayAccount::fromSubscription(subscription);
    co_return storeSubscriptionAccount(subscription);
}

// Fills an account that has no plan from the first source that answers: the subscription, the
// runtime profile, then the stored snapshot. While the object lives, what is returned is also
// stored.
QCoro::Task<GatewayAccount> TovraShellAccount::completeAccountWithSubscriptionSnapshot(GatewaySession session,
                                                                                       GatewayAccount account)
{
    if (hasPlanRecord(account)) {
        saveCachedAccountSnapshot(account);
        co_return account;
    }
    // The account names no plan: the plan data from the subscription.
    QPointer self{this};
    std::optional<GatewaySubscription> subscription;
    try {
        auto asking = context_.services()->gateway().subscription(session);
        subscription = co_await asking;
    } catch (...) {
    }
    if (!self)
        co_return account;
    if (subscription) {
        // In the merge the fetched account takes the cached role and the subscription the newer
        // one. A subscription without a plan record adds nothing, and the search still ends here,
        // with the account as fetched.
        const GatewayAccount fromSubscription = GatewayAccount::fromSubscription(*subscription);
        const GatewayAccount result =
            hasPlanRecord(fromSubscription) ? mergeAccountSnapshot(account, fromSubscription) : account;
        saveCachedAccountSnapshot(result);
        co_return result;
    }
    auto fromRuntime = runtimeAccountSnapshot(account);
    const std::optional<GatewayAccount> runtimeAccount = co_await fromRuntime;
    if (!self)
        co_return account;
    if (runtimeAccount) {
        saveCachedAccountSnapshot(*runtimeAccount);
        co_return *runtimeAccount;
    }
    const std::optional<GatewayAccount> snapshot = loadCachedAccountSnapshot();
    // The roles turn round here: the snapshot is the cached side and keeps its plan and balances,
    // while the fetched account supplies what it has of e-mail, expiry and traffic. A snapshot
    // with a plan and 10 GB used, under an account without a plan and 12 GB used, gives the stored
    // plan with 12 GB.
    const GatewayAccount result = hasPlanRecord(snapshot) ? mergeAccountSnapshot(snapshot, account) : account;
    saveCachedAccountSnapshot(result);
    co_return result;
}

QCoro::Task<std::optional<GatewayAccount>> TovraShellAccount::runtimeAccountSnapshot(std::optional<GatewayAccount> base)
{
    if (auto account = accountFromRuntimeProfile(runtimeProfile_.currentProfile(), base, context_.nowMs()))
        co_return account;
    QPointer self{this};
    auto restoring = runtimeProfile_.restoreCachedRuntimeProfile();
    const std::optional<Profile> cached = co_await restoring;
    if (!self || !cached)
        co_return std::nullopt;
    // The time is read again after the wait. A cached profile updated 9 hours ago gives none under
    // the 8-hour limit; one from 7 hours ago passes if it has a positive total and has not
    // expired.
    std::optional<GatewayAccount> account = accountFromRuntimeProfile(cached, base, context_.nowMs());
    // Reached with an account only when the cached profile was usable, so a stale one does not
    // become current here.
    if (account && context_.services() && context_.services()->profiles())
        context_.services()->profiles()->makeProfileCurrent(*cached);
    co_return account;
}

// Compares the stored day with today's, so yesterday's mark stops counting without being removed.
// The key is built from the session and e-mail, so both must match what markCheckInDoneToday was
// given.
bool TovraShellAccount::isCheckInDoneToday(const GatewaySession& session, const std::optional<QString>& email)
{
    PreferencesStore* prefs = context_.services() ? context_.services()->sessions().preferences() : nullptr;
    return storedText(prefs, checkInDoneKey(session, email)) == context_.todayKeyNow();
}

void TovraShellAccount::markCheckInDoneToday(const GatewaySession& session, const std::optional<QString>& email)
{
    if (context_.services()) {
        if (PreferencesStore* prefs = context_.services()->sessions().preferences())
            prefs->setString(checkInDoneKey(session, email), context_.todayKeyNow());
    }
    if (ShellCheckInData* checkIn = context_.shown(checkInData_))
        checkIn->setCheckedInToday(true);
}

} // namespace tovra::pages::account
