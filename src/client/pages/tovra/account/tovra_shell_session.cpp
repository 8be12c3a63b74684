/*
 * Brings a stored session back at start-up, keeps the shown session, account and e-mail in step,
 * and signs out. A restore either shows the stored session at once from the cached account and
 * refetches in the background, or goes through the refresh token first when the stored session is
 * incomplete or expired. Both roads meet in the account fetch, whose failure decides between
 * signing out, refreshing and falling back to cached data. The session and e-mail live in the
 * shared context, so code that resumes after an await checks that this object still exists and
 * that the view is still mounted.
 */
#include "pages/tovra/account/tovra_shell_session.h"

#include "pages/tovra/account/tovra_shell_account.h"
#include "pages/tovra/account/tovra_shell_announcements.h"
#include "pages/tovra/account/tovra_shell_runtime_profile.h"
#include "pages/tovra/account/shell_check_in_data.h"
#include "pages/tovra/account/tovra_shell_client_data.h"
#include "views/record_variant.h"

#include "pages/tovra/brand/gateway_error_texts.h"
#include "pages/tovra/account/tovra_session_store.h"
#include "pages/tovra/account/tovra_shell_services.h"

#include "common/print.h"
#include "views/frame_services.h"

namespace tovra::pages::account {

namespace {
// Turns an empty text into none, so that an empty stored or fetched value falls through to the
// next choice like a missing one.
std::optional<QString> nonEmpty(const std::optional<QString>& text)
{
    return text && !text->isEmpty() ? text : std::nullopt;
}
} // namespace

TovraShellSession::TovraShellSession(ShellPartContext& context, Parts parts)
    : QObject(&context), context_(context), parts_(parts)
{
    // The home page waits for an account while signed in without one.
    connect(this, &TovraShellSession::signedInChanged, &parts_.account, &TovraShellAccount::recheckHomeAccountLoading);
    // The lower parts tell what they learnt; the session shows it.
    connect(&parts_.account, &TovraShellAccount::emailKnown, this, &TovraShellSession::setEmail);
    connect(&parts_.clientData, &TovraShellClientData::authConfigLoaded, this, &TovraShellSession::setAuthConfig);
}

// Without an e-mail QML gets an invalid QVariant, which it sees as undefined, not as an empty
// string.
QVariant TovraShellSession::email() const { return context_.email_ ? QVariant(*context_.email_) : QVariant(); }

QVariantMap TovraShellSession::authConfig() const { return toVariantMap(authConfig_); }

// The whole session is compared, so renewed tokens emit sessionChanged alone, while
// signedInChanged is kept for a change between having a session and having none.
void TovraShellSession::setCurrent(std::optional<GatewaySession> session)
{
    if (!context_.mounted() || context_.session_ == session)
        return;
    // Read before the assignment, since signedIn() looks at the very value replaced on the next
    // line.
    const bool wasSignedIn = signedIn();
    context_.session_ = std::move(session);
    Q_EMIT sessionChanged();
    if (wasSignedIn != signedIn())
        Q_EMIT signedInChanged();
}

void TovraShellSession::setEmail(std::optional<QString> email)
{
    assignWhileShown(context_.mounted(), this, context_.email_, std::move(email), &TovraShellSession::emailChanged);
}

void TovraShellSession::setAuthConfig(GatewayAuthConfig config)
{
    assignWhileShown(context_.mounted(), this, authConfig_, std::move(config), &TovraShellSession::authConfigChanged);
}

void TovraShellSession::setLoginBusy(bool busy)
{
    assignWhileShown(context_.mounted(), this, loginBusy_, busy, &TovraShellSession::loginBusyChanged);
}

// The account has three cases: an empty outer optional leaves the shown account alone, an outer
// one holding none clears it, and a held account replaces it. A caller's missing snapshot arrives
// as the second case, a literal std::nullopt as the first.
void TovraShellSession::showSession(const GatewaySession& session, std::optional<std::optional<GatewayAccount>> account,
                                    std::optional<QString> email, bool checkedInToday)
{
    if (ShellCheckInData* checkIn = context_.shown(parts_.checkInData))
        checkIn->setCheckedInToday(checkedInToday);
    // The account first: the home page does not wait for one it is given.
    if (account)
        parts_.account.setCurrent(*account);
    setCurrent(session);
    setEmail(std::move(email));
    Q_EMIT sessionShown();
    Q_EMIT bootEnded();
}

// Without a context nothing is stored and the result is false.
bool TovraShellSession::saveSession(const GatewaySession& session, const QString& email)
{
    return context_.services() && context_.services()->sessions().saveSession(session, email);
}

// Tells three cases apart: missing keys and an expired session both go to the refresh token, while
// a session still valid is shown without waiting for the network.
QCoro::Task<void> TovraShellSession::restoreSession()
{
    QPointer self{this};
    TovraSessionStore& store = context_.services()->sessions();
    const StoredSession stored = store.read();
    const QString storedEmail = stored.email.value_or(QString());
    if (!stored.accessToken || !stored.expiresAt || !nonEmpty(stored.userId)) {
        auto refreshing = refreshPathOfRestore(stored.refreshToken, storedEmail);
        co_await refreshing;
        co_return;
    }
    const qint64 now = store.now();
    // The expiry is normalized before it is judged, and a changed value is written back so that
    // the next start reads the corrected one.
    const qint64 expiresAt = normalizeStoredSessionExpiresAt(*stored.expiresAt, now);
    if (expiresAt != *stored.expiresAt)
        store.writeExpiresAt(expiresAt);
    if (isStoredSessionExpired(expiresAt, now)) {
        auto refreshing = refreshPathOfRestore(stored.refreshToken, storedEmail);
        co_await refreshing;
        co_return;
    }

    GatewaySession session;
    session.accessToken = *stored.accessToken;
    session.expiresAt = expiresAt;
    session.userId = *stored.userId;
    session.refreshToken = stored.refreshToken;
    if (stored.refreshExpiresAt)
        session.refreshExpiresAt = normalizeStoredSessionExpiresAt(*stored.refreshExpiresAt, now);
    // The cached account fills the view until the fetch answers. Its e-mail goes before the stored
    // one, and the check-in state is worked out for the e-mail that will be shown.
    const std::optional<GatewayAccount> snapshot = parts_.account.loadCachedAccountSnapshot();
    const std::optional<QString> shownEmail =
        snapshot && nonEmpty(snapshot->email) ? snapshot->email : nonEmpty(stored.email);
    const bool checkedIn = parts_.account.isCheckInDoneToday(session, shownEmail);
    if (!self || !context_.mounted())
        co_return;
    showSession(session, snapshot, shownEmail, checkedIn);
    // The cached configuration is applied without waiting for the account fetch started next, so a
    // slow or failing service does not hold it back.
    context_.startDetached(parts_.runtimeProfile.restoreRuntimeProfileFromCache(true),
                           u"restoreRuntimeProfileFromCache"_s);
    context_.startDetached(refreshRestoredSessionData(session, storedEmail), u"refreshRestoredSessionData"_s);
    context_.startDetached(parts_.clientData.loadClientConfig(false), u"loadClientConfig"_s);
    warmCurrentPageData(true);
}

// The refresh has three endings: an exception keeps the stored session and only ends the boot, a
// new session is activated, and an answer without a session signs out.
QCoro::Task<void> TovraShellSession::refreshPathOfRestore(std::optional<QString> refreshToken, QString storedEmail)
{
    QPointer self{this};
    std::optional<GatewaySession> refreshed;
    // The exception is held until after the check below, so that success and failure alike first
    // make sure this object survived the await.
    std::exception_ptr failure;
    try {
        auto refreshing = refreshSessionFromToken(refreshToken.value_or(QString()), storedEmail);
        refreshed = co_await refreshing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // The stored keys stay: the next start tries again.
        finishBootAfterRefreshTransportError(failure);
        co_return;
    }
    if (refreshed) {
        auto activating = activateRestoredSession(*refreshed, storedEmail);
        co_await activating;
        co_return;
    }
    // Signing out is awaited, including the proxy's stop, before the boot view is told to end.
    auto clearing = clearSession();
    co_await clearing;
    if (!self)
        co_return;
    Q_EMIT bootEnded();
}

QCoro::Task<std::optional<GatewaySession>> TovraShellSession::refreshSessionFromToken(QString refreshToken,
                                                                                      QString email)
{
    return context_.refreshSessionFromToken(std::move(refreshToken), std::move(email));
}

QCoro::Task<std::optional<GatewaySession>> TovraShellSession::refreshGatewaySession(GatewaySession session,
                                                                                    std::optional<QString> email)
{
    return context_.refreshSession(std::move(session), std::move(email));
}

// Hands a failure back as a value instead of throwing. An empty failure does not prove that the
// account was shown: it is also returned when this object is gone or the view is no longer
// mounted.
QCoro::Task<TovraShellSession::FetchOutcome> TovraShellSession::fetchAndShowAccount(GatewaySession session,
                                                                                    QString storedEmail)
{
    QPointer self{this};
    std::optional<GatewayAccount> fetched;
    try {
        auto fetching = parts_.account.fetchAccount(session);
        fetched = co_await fetching;
    } catch (...) {
        // C++ forbids co_await inside a catch handler, so the exception travels out as a pointer
        // and the caller can await its clean-up.
        co_return FetchOutcome{std::current_exception()};
    }
    if (!self)
        co_return FetchOutcome{};
    const GatewayAccount account = *fetched;
    // A refresh may already have replaced the session.
    const GatewaySession current = context_.session_.value_or(session);
    // The account's own e-mail wins; the stored one stands in when the account has none or an
    // empty one.
    const std::optional<QString> email =
        nonEmpty(account.email) ? account.email : nonEmpty(std::optional<QString>(storedEmail));
    const bool checkedIn = parts_.account.isCheckInDoneToday(current, email);
    if (!context_.mounted())
        co_return FetchOutcome{};
    showSession(current, account, email, checkedIn);
    // Only silent is changed here: the other options keep their defaults, so the profile is
    // applied and its nodes are tested, but no download is forced past a fresh profile.
    context_.startDetached(parts_.runtimeProfile.syncRuntimeProfileForAccount(current, account, {.silent = true}),
                           u"syncRuntimeProfileForAccount"_s);
    context_.startDetached(parts_.clientData.loadClientConfig(false), u"loadClientConfig"_s);
    warmCurrentPageData(true);
    co_return FetchOutcome{};
}

QCoro::Task<void> TovraShellSession::runRestoreFallback(GatewaySession session)
{
    // The fresh install first, else the cached copy.
    try {
        // Success ends the coroutine here. After an exception the cached copy is awaited below the
        // handler, because co_await is not allowed within it.
        auto installing = parts_.runtimeProfile.installRuntimeProfile(session, true);
        co_await installing;
        co_return;
    } catch (...) {
        commonPrint().log(u"installRuntimeProfile: "_s + errorText(std::current_exception()), LogLevel::warning);
    }
    auto restoring = parts_.runtimeProfile.restoreRuntimeProfileFromCache(true);
    co_await restoring;
}

// Handles what the fetch could not. An expired login with an invalid refresh token signs out; any
// other expired login shows the session with the cached configuration; a different failure shows
// the cached account and tries a fresh install.
QCoro::Task<void> TovraShellSession::activateRestoredSession(GatewaySession session, QString storedEmail)
{
    QPointer self{this};
    auto fetching = fetchAndShowAccount(session, storedEmail);
    const std::exception_ptr failure = (co_await fetching).failure;
    // Without a failure there is nothing left to do, as the fetch has already shown the account
    // and started the follow-up work.
    if (!self || !failure)
        co_return;
    if (brand::isAuthExpired(failure)) {
        if (brand::isRefreshTokenInvalid(failure)) {
            auto clearing = clearSession();
            co_await clearing;
            if (!self)
                co_return;
            Q_EMIT bootEnded();
            co_return;
        }
        if (!context_.mounted())
            co_return;
        // The literal std::nullopt leaves the account shown so far as it is, and this branch
        // starts no download.
        showSession(session, std::nullopt, nonEmpty(std::optional<QString>(storedEmail)), false);
        context_.startDetached(parts_.runtimeProfile.restoreRuntimeProfileFromCache(true),
                               u"restoreRuntimeProfileFromCache"_s);
        co_return;
    }
    if (!context_.mounted())
        co_return;
    // Unlike the branch above, this one replaces the shown account with the snapshot, or clears it
    // when nothing is cached.
    const std::optional<GatewayAccount> snapshot = parts_.account.loadCachedAccountSnapshot();
    showSession(session, snapshot,
                snapshot && nonEmpty(snapshot->email) ? snapshot->email : nonEmpty(std::optional<QString>(storedEmail)),
                false);
    context_.startDetached(runRestoreFallback(session), u"installRuntimeProfile"_s);
    context_.startDetached(parts_.clientData.loadClientConfig(false), u"loadClientConfig"_s);
    warmCurrentPageData(true);
}

// Runs behind a session already shown from the cache, so success replaces that view and an
// ordinary failure leaves it standing.
QCoro::Task<void> TovraShellSession::refreshRestoredSessionData(GatewaySession session, QString storedEmail)
{
    QPointer self{this};
    auto fetching = fetchAndShowAccount(session, storedEmail);
    const std::exception_ptr failure = (co_await fetching).failure;
    if (!self || !failure)
        co_return;
    if (brand::isAuthExpired(failure)) {
        // The session's own refresh, ending as the restore's refresh path
        // does (the boot view has ended already).
        auto refreshing = refreshPathOfRestore(session.refreshToken, storedEmail);
        // This cannot circle back: the refresh path goes on to activateRestoredSession, which
        // handles an expired login itself and does not call this method again.
        co_await refreshing;
        co_return;
    }
    // The state shown from the snapshot stays.
    if (!context_.mounted())
        co_return;
    context_.startDetached(runRestoreFallback(session), u"installRuntimeProfile"_s);
    context_.startDetached(parts_.clientData.loadClientConfig(false), u"loadClientConfig"_s);
    warmCurrentPageData(true);
}

// Leaves the stored session untouched, and does nothing when the view is no longer mounted.
void TovraShellSession::finishBootAfterRefreshTransportError(std::exception_ptr error)
{
    if (!context_.mounted())
        return;
    Q_EMIT bootEnded();
    context_.showFailure(error);
}

// The order matters: stored session and runtime configuration go first, then the shown state, and
// only then is the proxy's stop awaited. A failure to remove the stored session is logged and does
// not hold up the rest.
QCoro::Task<void> TovraShellSession::clearSession()
{
    QPointer self{this};
    if (!context_.services())
        co_return;
    // Guarded on its own, since the context object can be destroyed while the stop below is
    // awaited.
    QPointer<TovraShellServices> services = context_.services();
    if (!services->sessions().clear())
        commonPrint().log(u"clearSession: the stored session could not be removed"_s, LogLevel::warning);
    if (RuntimeProfileStore* store = services->runtimeProfiles()) {
        store->clearRuntimeConfig();
        store->clearRuntimeCache();
    }
    // Remembered before the shown session is cleared, to recognize a new sign-in after the stop.
    // If A was ending, finding none or still A clears the current profile, while finding B keeps
    // it. Still A is possible because an unmounted view skips the clearing.
    const std::optional<GatewaySession> ending = context_.session_;
    // The user is signed out now, not once the proxy has stopped: the stop
    // waits behind whatever the core is still applying, which can take many
    // seconds, and the signed-in view must not outlive the session.
    if (context_.mounted()) {
        setCurrent(std::nullopt);
        parts_.account.setCurrent(std::nullopt);
        setEmail(std::nullopt);
        parts_.announcements.setNotices({});
        Q_EMIT signedOut();
    }
    // Nothing has been awaited yet, but slots run by the signals above may have destroyed these
    // objects. Without a profile control both the stop and the clearing of the profile are
    // skipped.
    if (!self || !services || !services->profiles())
        co_return;
    // A proxy that does not stop keeps none of the session: sign-out goes on.
    try {
        auto stopping = services->profiles()->stopProxy();
        co_await stopping;
    } catch (...) {
        commonPrint().log(u"clearSession: "_s + errorText(std::current_exception()), LogLevel::warning);
    }
    // A sign-in made while the proxy stopped keeps the profile it chose.
    if (self && services && services->profiles() && (!context_.session_ || context_.session_ == ending))
        services->profiles()->clearCurrentProfileId();
}

void TovraShellSession::signOut()
{
    context_.requested(u"signOut"_s);
    // A QCoro task starts running at the call, so the stored and shown session are cleared before
    // this returns; the proxy's stop may finish later.
    context_.startDetached(clearSession(), u"clearSession"_s);
}

} // namespace tovra::pages::account
