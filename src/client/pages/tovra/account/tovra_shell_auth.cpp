// The shell's sign-in, the registration and password-reset dialog's requests,
// the registration settings and the password change.
//
// Passwords pass from the inputs to the gateway client and nowhere else: no
// log line, no message and no stored value carries one.
#include "pages/tovra/account/tovra_shell_state.h"

#include "pages/tovra/brand/gateway_error_texts.h"
#include "pages/tovra/brand/input_rules.h"
#include "pages/tovra/account/plan_helpers.h"
#include "pages/tovra/account/tovra_session_store.h"
#include "pages/tovra/account/tovra_shell_services.h"

#include "gateway/gateway_client.h"
#include "views/frame_services.h"

#include <stdexcept>

namespace tovra::shell {

namespace {
// Used whenever the gateway cannot say: the code is asked for, the invite
// code is not.
constexpr GatewayAuthConfig defaultAuthConfig{true, false};
// The preferences refused the new session: nothing the user typed was wrong.
const QString sessionNotStoredText = u"登录状态保存失败，请稍后重试。"_s;
} // namespace

void TovraShellState::handleLogin(const QString& email, const QString& password)
{
    requested(u"handleLogin"_s);
    startDetached(login(email, password), u"login"_s);
}

QCoro::Task<void> TovraShellState::login(QString typedEmail, QString password)
{
    const QString email = trimWhiteSpace(typedEmail);
    if (const std::optional<QString> invalid = validateLogin(email, password)) {
        frame::showNotifier(*invalid);
        co_return;
    }
    if (fields_.loginBusy || !services_ || !mounted_)
        co_return;
    update([](TovraShellFields& f) { f.loginBusy = true; });

    QPointer self{this};
    std::exception_ptr failure;
    try {
        auto signingIn = services_->gateway().login(email, password);
        const GatewaySession session = co_await signingIn;
        if (!self)
            co_return;
        if (!saveSession(session, email))
            throw std::runtime_error(sessionNotStoredText.toStdString());
        auto fetching = fetchAccount(session);
        const GatewayAccount account = co_await fetching;
        if (!self)
            co_return;
        const QString accountEmail = account.email && !account.email->isEmpty() ? *account.email : email;
        const bool checkedIn = isCheckInDoneToday(session, accountEmail);
        const bool activePlan = hasActivePlan(account);
        if (!activePlan) {
            auto clearing = clearRuntimeProfileForNoPlan();
            co_await clearing;
            if (!self)
                co_return;
        }
        if (!mounted_)
            co_return;
        update([&](TovraShellFields& f) {
            f.session = session;
            f.account = account;
            f.email = accountEmail;
            f.resetNoticeDismissed = false;
            f.checkedInToday = checkedIn;
            f.notices.clear();
            f.loginBusy = false;
        });
        // The notices at once, with the announcement check; the other pages'
        // data follows the warm-up.
        startDetached(loadNotices(true), u"loadNotices"_s);
        if (activePlan)
            startDetached(syncLoginRuntimeProfile(session, account), u"syncLoginRuntimeProfile"_s);
        step(u"warmSecondaryDataAfterLogin"_s);
        warmSecondaryDataAfterLogin();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !mounted_)
        co_return;
    MessageOptions options;
    options.title = u"登录失败"_s;
    try {
        auto showing = frame::showMessage(friendlyLoginError(failure), options);
        co_await showing;
    } catch (...) {
        // No window to show it in: the busy flag still has to end.
    }
    if (!self)
        co_return;
    update([](TovraShellFields& f) { f.loginBusy = false; });
}

QCoro::Task<void> TovraShellState::syncLoginRuntimeProfile(GatewaySession session, GatewayAccount account)
{
    QPointer self{this};
    auto syncing = syncRuntimeProfileForAccount(session, account, true, true, true, false, true);
    const bool ready = co_await syncing;
    if (!self || ready || !mounted_)
        co_return;
    if (fields_.session && fields_.session->accessToken == session.accessToken)
        frame::showNotifier(u"节点配置正在同步，请稍后刷新节点"_s);
}

QCoro::Task<GatewayAuthConfig> TovraShellState::loadAuthConfig()
{
    if (!services_)
        co_return defaultAuthConfig;
    try {
        auto reading = services_->gateway().authConfig();
        const GatewayAuthConfig config = co_await reading;
        co_return config;
    } catch (...) {
        co_return defaultAuthConfig;
    }
}

void TovraShellState::showRegisterDialog()
{
    requested(u"showRegisterDialog"_s);
    startDetached(showAuthFlowDialog(AuthFlowMode::registration), u"register"_s);
}

void TovraShellState::showForgotDialog()
{
    requested(u"showForgotDialog"_s);
    startDetached(showAuthFlowDialog(AuthFlowMode::forgot), u"forgot"_s);
}

QCoro::Task<void> TovraShellState::showAuthFlowDialog(AuthFlowMode mode)
{
    if (!mounted_)
        co_return;
    // The gateway may take seconds to say: the dialog shows meanwhile.
    Q_EMIT authFlowDialogOpening(int(mode));
    QPointer self{this};
    auto reading = loadAuthConfig();
    const GatewayAuthConfig config = co_await reading;
    if (!self || !mounted_)
        co_return;
    Q_EMIT authFlowDialogRequested(int(mode), config.isEmailVerify, config.isInviteForce);
}

QCoro::Task<QString> TovraShellState::sendEmailCode(QString email)
{
    if (!services_)
        throw std::runtime_error("the shell has no gateway");
    auto sending = services_->gateway().sendEmailCode(email);
    QString message = co_await sending;
    co_return message;
}

QCoro::Task<void> TovraShellState::submitAuthFlow(AuthFlowMode mode, AuthFlowSubmission submission)
{
    if (!services_)
        throw std::runtime_error("the shell has no gateway");
    QPointer self{this};
    if (mode == AuthFlowMode::registration) {
        auto registering = services_->gateway().registerAccount(submission.email, submission.emailCode,
                                                                submission.inviteCode, submission.password);
        co_await registering;
        if (self && mounted_)
            frame::showNotifier(u"注册成功，请登录"_s);
    } else {
        auto resetting =
            services_->gateway().forgotPassword(submission.email, submission.emailCode, submission.password);
        co_await resetting;
        if (self && mounted_)
            frame::showNotifier(u"密码已重置，请重新登录"_s);
    }
}

void TovraShellState::showChangePasswordDialog()
{
    requested(u"showChangePasswordDialog"_s);
    if (fields_.session && mounted_)
        Q_EMIT changePasswordDialogRequested();
}

void TovraShellState::requestPasswordChange(const QString& oldPassword, const QString& newPassword)
{
    startDetached(changePassword(oldPassword, newPassword), u"changePassword"_s);
}

QCoro::Task<void> TovraShellState::changePassword(QString oldPassword, QString newPassword)
{
    const std::optional<GatewaySession> session = fields_.session;
    if (!session || !services_ || !mounted_)
        co_return;
    QPointer self{this};
    try {
        auto changing = services_->gateway().changePassword(*session, newPassword, oldPassword);
        const QString message = co_await changing;
        if (!self)
            co_return;
        MessageOptions options;
        options.title = u"修改成功"_s;
        try {
            auto showing = frame::showMessage(message + u"，请重新登录。"_s, options);
            co_await showing;
        } catch (...) {
            // No window for the message: the old session still ends.
        }
        if (!self)
            co_return;
        // Signed out however the message was closed: the password changed.
        auto clearing = clearSession();
        co_await clearing;
    } catch (...) {
        if (self && mounted_)
            frame::showNotifier(friendlyGatewayError(std::current_exception()));
    }
}

} // namespace tovra::shell
