#pragma once
// The shell's session: the restore at start-up, the shared refresh of an
// expired session, the activation of a restored or refreshed one, sign-in,
// the registration and password-reset dialog's requests, the registration
// settings, the password change and sign-out; and what a signed-in session
// loads: the account with its nodes, the full refresh of the refresh
// buttons, the current page's data and the warm-up after a sign-in.
//
// The top of the shell's parts: it calls the account actions, the account,
// the runtime profile, the announcements and the client data, which it is
// given when made; none of them calls it. Who is signed in it keeps in the
// context, where every part reads it. What the shell itself shows (the boot
// view, the reset notice, the page) it tells with its signals.
//
// Passwords pass from the inputs to the gateway client and nowhere else: no
// log line, no message and no stored value carries one.
#include "gateway/gateway_client_config.h"
#include "gateway/gateway_records.h"
#include "pages/tovra/account/session_dialogs.h"
#include "pages/tovra/account/shell_part_context.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace tovra::pages::account {

class ShellAccountActions;
class ShellCheckInData;
class ShellStoreData;
class TovraShellAccount;
class TovraShellAnnouncements;
class TovraShellClientData;
class TovraShellRuntimeProfile;

// What the registration or reset dialog sends.
struct AuthFlowSubmission {
    QString email;
    QString password;
    QString emailCode;
    QString inviteCode;
};

class TovraShellSession : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

    Q_PROPERTY(bool signedIn READ signedIn NOTIFY signedInChanged)
    Q_PROPERTY(QVariant email READ email NOTIFY emailChanged)
    Q_PROPERTY(bool loginBusy READ loginBusy NOTIFY loginBusyChanged)
    Q_PROPERTY(QVariantMap authConfig READ authConfig NOTIFY authConfigChanged)
    Q_PROPERTY(bool clientDataRefreshing READ clientDataRefreshing NOTIFY clientDataRefreshingChanged)

public:
    // The parts the session calls, and the pages' data its flows fill.
    struct Parts {
        TovraShellAccount& account;
        TovraShellRuntimeProfile& runtimeProfile;
        ShellAccountActions& accountActions;
        TovraShellAnnouncements& announcements;
        TovraShellClientData& clientData;
        const ShellStoreData& storeData;
        ShellCheckInData& checkInData;
    };

    TovraShellSession(ShellPartContext& context, Parts parts);

    // ---- restore and refresh --------------------------------------------------
    QCoro::Task<void> restoreSession();
    bool saveSession(const GatewaySession& session, const QString& email);
    // The shared refresh; the e-mail stored with it defaults to the shown one.
    QCoro::Task<std::optional<GatewaySession>> refreshSessionFromToken(QString refreshToken, QString email);
    // The single retry after an expired session, for a session in hand.
    QCoro::Task<std::optional<GatewaySession>> refreshGatewaySession(GatewaySession session,
                                                                     std::optional<QString> email = std::nullopt);
    QCoro::Task<void> activateRestoredSession(GatewaySession session, QString storedEmail);
    QCoro::Task<void> refreshRestoredSessionData(GatewaySession session, QString storedEmail);
    void finishBootAfterRefreshTransportError(std::exception_ptr error);
    // Sign-out.
    QCoro::Task<void> clearSession();
    Q_INVOKABLE void signOut();

    // ---- sign-in, registration and password -----------------------------------
    // Signs in with what the sign-in view's inputs hold: the e-mail trimmed,
    // the password as typed. Bad input is a toast; a failure is the message
    // dialog, and the view stays busy until it is closed. Neither is kept.
    Q_INVOKABLE void handleLogin(const QString& email, const QString& password);
    QCoro::Task<void> login(QString email, QString password);
    // The dialog at once, busy while the registration settings are read
    // anew; they reach it when it is still open. Ends when it closes.
    Q_INVOKABLE void showRegisterDialog();
    Q_INVOKABLE void showForgotDialog();
    QCoro::Task<void> showAuthFlowDialog(AuthFlowMode mode);
    // The registration settings, or the default (code required, invite
    // optional) on any failure. Never fails.
    QCoro::Task<GatewayAuthConfig> loadAuthConfig();
    QCoro::Task<void> syncLoginRuntimeProfile(GatewaySession session, GatewayAccount account);
    // The dialog's requests: the code mailed (the message to show), and the
    // registration or reset (a toast once done, while mounted). Failures are
    // the dialog's to show.
    QCoro::Task<QString> sendEmailCode(QString email);
    QCoro::Task<void> submitAuthFlow(AuthFlowMode mode, AuthFlowSubmission submission);
    // The settings page's request, while signed in: the change-password
    // dialog, whose confirmation is sent with changePassword. A change
    // signs out.
    Q_INVOKABLE void showChangePasswordDialog();
    QCoro::Task<void> changePassword(QString oldPassword, QString newPassword);

    // ---- what a signed-in session loads --------------------------------------
    // The user's refresh of the nodes (home page, timer, full refresh): the
    // account, then the runtime profile's sync, with messages unless silent.
    // Never fails; true when the nodes are current.
    QCoro::Task<bool> refreshProfile(bool forceRuntimeRefresh = true, bool silent = false);
    // The home page's node refresh before a connect: loud and forced.
    QCoro::Task<bool> refreshProfileForHome() { return refreshProfile(true, false); }
    // The refresh button of the store, account and settings pages: the
    // client and registration settings, and when signed in the account, its
    // lists, the notices and the runtime profile. Unless silent, it says how
    // it went. One at a time.
    Q_INVOKABLE void refreshClientData(bool silent = false);
    QCoro::Task<void> runClientDataRefresh(bool silent);
    bool clientDataRefreshing() const { return refreshing_; }
    // The current page's data (and the announcement pop-up with checkPopup).
    void warmCurrentPageData(bool checkPopup);
    // After a sign-in: the gateways, the lists and (a little later) the
    // notices with the announcement check.
    void warmSecondaryDataAfterLogin();

    bool signedIn() const { return current().has_value(); }
    QVariant email() const;
    bool loginBusy() const { return loginBusy_; }
    QVariantMap authConfig() const;

    // The session shown (none when signed out), the e-mail shown with it and
    // the registration settings.
    const std::optional<GatewaySession>& current() const { return context_.session(); }
    const std::optional<QString>& shownEmail() const { return context_.email(); }
    const GatewayAuthConfig& currentAuthConfig() const { return authConfig_; }
    // The shown values change only while the view is mounted.
    void setCurrent(std::optional<GatewaySession> session);
    void setEmail(std::optional<QString> email);
    void setAuthConfig(GatewayAuthConfig config);

Q_SIGNALS:
    // The session itself changed (signed in or out, or its tokens renewed).
    void sessionChanged();
    void signedInChanged();
    void emailChanged();
    void loginBusyChanged();
    void authConfigChanged();
    void clientDataRefreshingChanged();
    // For the shell: a session is shown (restored, refreshed or signed in);
    // the boot view's end; signed out; the store's plans wanted; the current
    // page's data wanted.
    void sessionShown();
    void bootEnded();
    void signedOut();
    void plansWanted();
    void currentPageWanted();

private:
    QCoro::Task<void> askPasswordChange();
    QCoro::Task<void> runRestoreFallback(GatewaySession session);
    // The frame for a current session: the boot view ends; an account of
    // none leaves the shown one.
    void showSession(const GatewaySession& session, std::optional<std::optional<GatewayAccount>> account,
                     std::optional<QString> email, bool checkedInToday);
    // The account fetch of a restore or an activation and, when it succeeds,
    // the frame with it; the failure otherwise.
    struct FetchOutcome {
        std::exception_ptr failure;
    };
    QCoro::Task<FetchOutcome> fetchAndShowAccount(GatewaySession session, QString storedEmail);
    QCoro::Task<void> refreshPathOfRestore(std::optional<QString> refreshToken, QString storedEmail);

    QCoro::Task<void> warmSecondaryDataAfterLoginAsync();

    void setLoginBusy(bool busy);
    void setRefreshing(bool refreshing);

    ShellPartContext& context_;
    Parts parts_;
    bool loginBusy_ = false;
    bool refreshing_ = false;
    GatewayAuthConfig authConfig_{true, false};
};

} // namespace tovra::pages::account
