#include "pages/tovra/account/tovra_shell_session.h"

#include "pages/tovra/account/tovra_shell_account.h"
#include "pages/tovra/account/tovra_shell_announcements.h"
#include "pages/tovra/account/tovra_shell_runtime_profile.h"
#include "pages/tovra/account/tovra_shell_state.h"
#include "views/record_variant.h"

#include "pages/tovra/brand/gateway_error_texts.h"
#include "pages/tovra/account/tovra_session_store.h"
#include "pages/tovra/account/tovra_shell_services.h"

#include "common/print.h"
#include "views/frame_services.h"

namespace tovra::pages::account {

namespace {
std::optional<QString> nonEmpty(const std::optional<QString>& text)
{
    return text && !text->isEmpty() ? text : std::nullopt;
}
} // namespace

TovraShellSession::TovraShellSession(TovraShellState& shell) : QObject(&shell), shell_(shell) {}

QVariant TovraShellSession::email() const { return email_ ? QVariant(*email_) : QVariant(); }

QVariantMap TovraShellSession::authConfig() const { return toVariantMap(authConfig_); }

void TovraShellSession::setCurrent(std::optional<GatewaySession> session)
{
    if (!shell_.mounted() || session_ == session)
        return;
    const bool wasSignedIn = signedIn();
    session_ = std::move(session);
    Q_EMIT sessionChanged();
    if (wasSignedIn != signedIn())
        Q_EMIT signedInChanged();
}

void TovraShellSession::setEmail(std::optional<QString> email)
{
    assignWhileShown(shell_.mounted(), this, email_, std::move(email), &TovraShellSession::emailChanged);
}

void TovraShellSession::setAuthConfig(GatewayAuthConfig config)
{
    assignWhileShown(shell_.mounted(), this, authConfig_, std::move(config), &TovraShellSession::authConfigChanged);
}

void TovraShellSession::setLoginBusy(bool busy)
{
    assignWhileShown(shell_.mounted(), this, loginBusy_, busy, &TovraShellSession::loginBusyChanged);
}

void TovraShellSession::showSession(const GatewaySession& session, std::optional<std::optional<GatewayAccount>> account,
                                    std::optional<QString> email, bool checkedInToday)
{
    if (ShellCheckInData* checkIn = shell_.shownCheckInData())
        checkIn->setCheckedInToday(checkedInToday);
    // The account first: the home page does not wait for one it is given.
    if (account)
        shell_.accountState()->setCurrent(*account);
    setCurrent(session);
    setEmail(std::move(email));
    shell_.setResetNoticeDismissed(false);
    shell_.setBooting(false);
}

bool TovraShellSession::saveSession(const GatewaySession& session, const QString& email)
{
    return shell_.services() && shell_.services()->sessions().saveSession(session, email);
}

QCoro::Task<void> TovraShellSession::restoreSession()
{
    QPointer self{this};
    TovraSessionStore& store = shell_.services()->sessions();
    const StoredSession stored = store.read();
    const QString storedEmail = stored.email.value_or(QString());
    if (!stored.accessToken || !stored.expiresAt || !nonEmpty(stored.userId)) {
        auto refreshing = refreshPathOfRestore(stored.refreshToken, storedEmail);
        co_await refreshing;
        co_return;
    }
    const qint64 now = store.now();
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
    const std::optional<GatewayAccount> snapshot = shell_.accountState()->loadCachedAccountSnapshot();
    const std::optional<QString> shownEmail =
        snapshot && nonEmpty(snapshot->email) ? snapshot->email : nonEmpty(stored.email);
    const bool checkedIn = shell_.accountState()->isCheckInDoneToday(session, shownEmail);
    if (!self || !shell_.mounted())
        co_return;
    showSession(session, snapshot, shownEmail, checkedIn);
    shell_.startDetached(shell_.runtimeProfile()->restoreRuntimeProfileFromCache(true),
                         u"restoreRuntimeProfileFromCache"_s);
    shell_.startDetached(refreshRestoredSessionData(session, storedEmail), u"refreshRestoredSessionData"_s);
    shell_.startDetached(shell_.clientData()->loadClientConfig(false), u"loadClientConfig"_s);
    shell_.clientData()->warmCurrentPageData(true);
}

QCoro::Task<void> TovraShellSession::refreshPathOfRestore(std::optional<QString> refreshToken, QString storedEmail)
{
    QPointer self{this};
    std::optional<GatewaySession> refreshed;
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
    auto clearing = clearSession();
    co_await clearing;
    if (!self)
        co_return;
    shell_.setBooting(false);
}

QCoro::Task<std::optional<GatewaySession>> TovraShellSession::refreshSessionFromToken(QString refreshToken,
                                                                                      QString email)
{
    if (!shell_.services())
        co_return std::nullopt;
    if (email.isEmpty())
        email = email_.value_or(QString());
    // The store announces the new session, which becomes _session here
    // while the view is mounted.
    auto refreshing = shell_.services()->sessions().refreshSessionFromToken(refreshToken, email);
    std::optional<GatewaySession> session = co_await refreshing;
    co_return session;
}

QCoro::Task<std::optional<GatewaySession>> TovraShellSession::refreshGatewaySession(GatewaySession session,
                                                                                    std::optional<QString> email)
{
    auto refreshing = refreshSessionFromToken(session.refreshToken.value_or(QString()),
                                              email.value_or(email_.value_or(QString())));
    std::optional<GatewaySession> refreshed = co_await refreshing;
    co_return refreshed;
}

QCoro::Task<TovraShellSession::FetchOutcome> TovraShellSession::fetchAndShowAccount(GatewaySession session,
                                                                                    QString storedEmail)
{
    QPointer self{this};
    std::optional<GatewayAccount> fetched;
    try {
        auto fetching = shell_.accountState()->fetchAccount(session);
        fetched = co_await fetching;
    } catch (...) {
        co_return FetchOutcome{std::current_exception()};
    }
    if (!self)
        co_return FetchOutcome{};
    const GatewayAccount account = *fetched;
    // A refresh may already have replaced the session.
    const GatewaySession current = session_.value_or(session);
    const std::optional<QString> email =
        nonEmpty(account.email) ? account.email : nonEmpty(std::optional<QString>(storedEmail));
    const bool checkedIn = shell_.accountState()->isCheckInDoneToday(current, email);
    if (!shell_.mounted())
        co_return FetchOutcome{};
    showSession(current, account, email, checkedIn);
    shell_.startDetached(
        shell_.runtimeProfile()->syncRuntimeProfileForAccount(current, account, {.silent = true}),
        u"syncRuntimeProfileForAccount"_s);
    shell_.startDetached(shell_.clientData()->loadClientConfig(false), u"loadClientConfig"_s);
    shell_.clientData()->warmCurrentPageData(true);
    co_return FetchOutcome{};
}

QCoro::Task<void> TovraShellSession::runRestoreFallback(GatewaySession session)
{
    // The fresh install first, else the cached copy.
    try {
        auto installing = shell_.runtimeProfile()->installRuntimeProfile(session, true);
        co_await installing;
        co_return;
    } catch (...) {
        commonPrint().log(u"installRuntimeProfile: "_s + errorText(std::current_exception()), LogLevel::warning);
    }
    auto restoring = shell_.runtimeProfile()->restoreRuntimeProfileFromCache(true);
    co_await restoring;
}

QCoro::Task<void> TovraShellSession::activateRestoredSession(GatewaySession session, QString storedEmail)
{
    QPointer self{this};
    auto fetching = fetchAndShowAccount(session, storedEmail);
    const std::exception_ptr failure = (co_await fetching).failure;
    if (!self || !failure)
        co_return;
    if (brand::isAuthExpired(failure)) {
        if (brand::isRefreshTokenInvalid(failure)) {
            auto clearing = clearSession();
            co_await clearing;
            if (!self)
                co_return;
            shell_.setBooting(false);
            co_return;
        }
        if (!shell_.mounted())
            co_return;
        showSession(session, std::nullopt, nonEmpty(std::optional<QString>(storedEmail)), false);
        shell_.startDetached(shell_.runtimeProfile()->restoreRuntimeProfileFromCache(true),
                             u"restoreRuntimeProfileFromCache"_s);
        co_return;
    }
    if (!shell_.mounted())
        co_return;
    const std::optional<GatewayAccount> snapshot = shell_.accountState()->loadCachedAccountSnapshot();
    showSession(session, snapshot,
                snapshot && nonEmpty(snapshot->email) ? snapshot->email : nonEmpty(std::optional<QString>(storedEmail)),
                false);
    shell_.startDetached(runRestoreFallback(session), u"installRuntimeProfile"_s);
    shell_.startDetached(shell_.clientData()->loadClientConfig(false), u"loadClientConfig"_s);
    shell_.clientData()->warmCurrentPageData(true);
}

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
        co_await refreshing;
        co_return;
    }
    // The state shown from the snapshot stays.
    if (!shell_.mounted())
        co_return;
    shell_.startDetached(runRestoreFallback(session), u"installRuntimeProfile"_s);
    shell_.startDetached(shell_.clientData()->loadClientConfig(false), u"loadClientConfig"_s);
    shell_.clientData()->warmCurrentPageData(true);
}

void TovraShellSession::finishBootAfterRefreshTransportError(std::exception_ptr error)
{
    if (!shell_.mounted())
        return;
    shell_.setBooting(false);
    shell_.frame().showNotifier(brand::friendlyGatewayError(error), platform::MessageKind::failure);
}

QCoro::Task<void> TovraShellSession::clearSession()
{
    QPointer self{this};
    if (!shell_.services())
        co_return;
    QPointer<TovraShellServices> services = shell_.services();
    if (!services->sessions().clear())
        commonPrint().log(u"clearSession: the stored session could not be removed"_s, LogLevel::warning);
    if (RuntimeProfileStore* store = services->runtimeProfiles()) {
        store->clearRuntimeConfig();
        store->clearRuntimeCache();
    }
    if (services->profiles()) {
        // A proxy that does not stop keeps none of the session: sign-out
        // goes on.
        try {
            auto stopping = services->profiles()->stopProxy();
            co_await stopping;
        } catch (...) {
            commonPrint().log(u"clearSession: "_s + errorText(std::current_exception()), LogLevel::warning);
        }
        if (!services)
            co_return;
    }
    if (services->profiles())
        services->profiles()->clearCurrentProfileId();
    if (!self || !shell_.mounted())
        co_return;
    setCurrent(std::nullopt);
    shell_.accountState()->setCurrent(std::nullopt);
    setEmail(std::nullopt);
    shell_.announcements()->setNotices({});
    shell_.setResetNoticeDismissed(false);
    shell_.setPage(TovraPage::home);
    shell_.clearPageData();
}

void TovraShellSession::signOut()
{
    shell_.requested(u"signOut"_s);
    shell_.startDetached(clearSession(), u"clearSession"_s);
}

} // namespace tovra::pages::account
