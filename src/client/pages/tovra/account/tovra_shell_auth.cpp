// The session's sign-in, the registration and password-reset dialog's
// requests, the registration settings and the password change.
#include "pages/tovra/account/tovra_shell_session.h"

#include "pages/tovra/account/tovra_shell_account.h"
#include "pages/tovra/account/tovra_shell_announcements.h"
#include "pages/tovra/account/tovra_shell_runtime_profile.h"
#include "pages/tovra/account/shell_check_in_data.h"
#include "pages/tovra/account/tovra_shell_client_data.h"

#include "pages/tovra/brand/gateway_error_texts.h"
#include "pages/tovra/brand/input_rules.h"
#include "pages/tovra/account/plan_helpers.h"
#include "pages/tovra/account/tovra_session_store.h"
#include "pages/tovra/account/tovra_shell_services.h"

#include "gateway/gateway_client.h"
#include "views/frame_services.h"
#include "common/traced_error.h"

#include <stdexcept>

namespace tovra::pages::account {

namespace {
// Used whenever the gateway cannot say: the code is asked for, the invite
// code is not.
constexpr GatewayAuthConfig defaultAuthConfig{true, false};
// The preferences refused the new session: nothing the user typed was wrong.
const QString sessionNotStoredText = u"登录状态保存失败，请稍后重试。"_s;
} // namespace

// Returns at once, and the sign-in runs on as a detached task. login takes its texts by value, so
// the copies live in the coroutine after these references are gone.
void TovraShellSession::handleLogin(const QString& email, const QString& password)
{
    context_.requested(u"handleLogin"_s);
    context_.startDetached(login(email, password), u"login"_s);
}

// Signs in at the gateway, stores the session, fetches the account and, without an active plan,
// clears the runtime profile; only then does it change what the shell shows. An exception from any
// of these steps goes to the one catch block and ends in the failure message.
QCoro::Task<void> TovraShellSession::login(QString typedEmail, QString password)
{
    // Only the address is trimmed; the password goes to the check and to the gateway exactly as
    // typed.
    const QString email = brand::trimWhiteSpace(typedEmail);
    if (const std::optional<QString> invalid = brand::validateLogin(email, password)) {
        context_.frame().showNotifier(*invalid, platform::MessageKind::failure);
        co_return;
    }
    // A second request during a running sign-in is dropped here. The flag is raised before the
    // first co_await, so a later call finds it set.
    if (loginBusy() || !context_.services() || !context_.mounted())
        co_return;
    setLoginBusy(true);

    // The session object may be destroyed while a request is pending, so self is checked after the
    // awaits before a member is touched again.
    QPointer self{this};
    // C++ allows no co_await inside a catch handler. The exception is kept here so that the
    // message can be awaited after the block.
    std::exception_ptr failure;
    try {
        auto signingIn = context_.services()->gateway().login(email, password);
        const GatewaySession session = co_await signingIn;
        if (!self)
            co_return;
        // A refused save is thrown so that it takes the same path as a gateway failure: the
        // message, then the end of the busy state.
        if (!saveSession(session, email))
            throw TracedRuntimeError(sessionNotStoredText.toStdString());
        auto fetching = parts_.account.fetchAccount(session);
        const GatewayAccount account = co_await fetching;
        if (!self)
            co_return;
        // The account's own address wins over the typed one. A missing or empty one falls back to
        // the trimmed input, so the check-in lookup and the shown address use the same text.
        const QString accountEmail = account.email && !account.email->isEmpty() ? *account.email : email;
        const bool checkedIn = parts_.account.isCheckInDoneToday(session, accountEmail);
        const bool activePlan = hasActivePlan(account);
        if (!activePlan) {
            auto clearing = parts_.runtimeProfile.clearRuntimeProfileForNoPlan();
            co_await clearing;
            if (!self)
                co_return;
        }
        if (!context_.mounted())
            co_return;
        // The check-in part may be absent, and then the result is simply not shown.
        if (ShellCheckInData* checkIn = context_.shown(parts_.checkInData))
            checkIn->setCheckedInToday(checkedIn);
        // The coroutine does not suspend from here until the busy flag ends, so the account,
        // session and address change together in one turn.
        parts_.account.setCurrent(account);
        setCurrent(session);
        setEmail(accountEmail);
        Q_EMIT sessionShown();
        // A failed load keeps the list it finds. Emptying it first means that such a failure
        // leaves no notices rather than those from before the sign-in.
        parts_.announcements.setNotices({});
        setLoginBusy(false);
        // The notices at once, with the announcement check; the other pages'
        // data follows the warm-up.
        context_.startDetached(parts_.announcements.loadNotices(true), u"loadNotices"_s);
        // Without an active plan there is nothing to sync, and the runtime profile was already
        // cleared above.
        if (activePlan)
            context_.startDetached(syncLoginRuntimeProfile(session, account), u"syncLoginRuntimeProfile"_s);
        context_.step(u"warmSecondaryDataAfterLogin"_s);
        warmSecondaryDataAfterLogin();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !context_.mounted())
        co_return;
    MessageOptions options;
    options.title = u"登录失败"_s;
    // The message is awaited before the busy flag is lowered, so a new sign-in cannot start while
    // it is open.
    try {
        auto showing = context_.frame().showMessage(brand::friendlyLoginError(failure), options);
        co_await showing;
    } catch (...) {
        // No window to show it in: the busy flag still has to end.
    }
    if (!self)
        co_return;
    setLoginBusy(false);
}

// Syncs the runtime profile after the sign-in is already shown. The sync is silent, so a failure
// brings up just the one notice below; the forced delay test runs even for a profile that was
// tested before.
QCoro::Task<void> TovraShellSession::syncLoginRuntimeProfile(GatewaySession session, GatewayAccount account)
{
    QPointer self{this};
    auto syncing =
        parts_.runtimeProfile.syncRuntimeProfileForAccount(session, account, {.forceDelayTest = true, .silent = true});
    const RuntimeSyncOutcome synced = co_await syncing;
    if (!self || synced.inPlace || !context_.mounted())
        co_return;
    // The user may have signed out or changed accounts during the sync. Comparing the tokens keeps
    // a notice about the old session from appearing under the new one.
    if (context_.session_ && context_.session_->accessToken == session.accessToken)
        context_.frame().showNotifier(u"节点配置正在同步，请稍后刷新节点"_s);
}

// A missing gateway and a failed request both give the defaults, so the caller gets usable
// settings instead of an exception.
QCoro::Task<GatewayAuthConfig> TovraShellSession::loadAuthConfig()
{
    if (!context_.services())
        co_return defaultAuthConfig;
    try {
        auto reading = context_.services()->gateway().authConfig();
        const GatewayAuthConfig config = co_await reading;
        co_return config;
    } catch (...) {
        co_return defaultAuthConfig;
    }
}

void TovraShellSession::showRegisterDialog()
{
    context_.requested(u"showRegisterDialog"_s);
    context_.startDetached(showAuthFlowDialog(AuthFlowMode::registration), u"register"_s);
}

void TovraShellSession::showForgotDialog()
{
    context_.requested(u"showForgotDialog"_s);
    context_.startDetached(showAuthFlowDialog(AuthFlowMode::forgot), u"forgot"_s);
}

// Registration and password reset share this dialog; the mode decides between them. Without a
// mounted view or a dialog host nothing opens.
QCoro::Task<void> TovraShellSession::showAuthFlowDialog(AuthFlowMode mode)
{
    if (!context_.mounted())
        co_return;
    SessionDialogs* dialogs = context_.sessionDialogsFor(u"showAuthFlowDialog"_s);
    if (!dialogs)
        co_return;
    auto showing = dialogs->showAuthFlow(mode);
    co_await std::move(showing);
}

// Returns the gateway's own message. Failures are not caught here but reach whoever awaits the
// task, as they do in submitAuthFlow.
QCoro::Task<QString> TovraShellSession::sendEmailCode(QString email)
{
    if (!context_.services())
        throw TracedRuntimeError("the shell has no gateway");
    auto sending = context_.services()->gateway().sendEmailCode(email);
    QString message = co_await sending;
    co_return message;
}

// Sends the filled-in form and tells the user only of success. A mode other than registration is
// sent as a password reset, which leaves the invite code unused.
QCoro::Task<void> TovraShellSession::submitAuthFlow(AuthFlowMode mode, AuthFlowSubmission submission)
{
    if (!context_.services())
        throw TracedRuntimeError("the shell has no gateway");
    QPointer self{this};
    if (mode == AuthFlowMode::registration) {
        auto registering = context_.services()->gateway().registerAccount(submission.email, submission.emailCode,
                                                                          submission.inviteCode, submission.password);
        co_await registering;
        // The account is registered by now; a closed view costs just the notice, not the result.
        if (self && context_.mounted())
            context_.frame().showNotifier(u"注册成功，请登录"_s);
    } else {
        auto resetting =
            context_.services()->gateway().forgotPassword(submission.email, submission.emailCode, submission.password);
        co_await resetting;
        if (self && context_.mounted())
            context_.frame().showNotifier(u"密码已重置，请重新登录"_s);
    }
}

void TovraShellSession::showChangePasswordDialog()
{
    context_.requested(u"showChangePasswordDialog"_s);
    if (context_.session_ && context_.mounted())
        context_.startDetached(askPasswordChange(), u"changePassword"_s);
}

QCoro::Task<void> TovraShellSession::askPasswordChange()
{
    SessionDialogs* dialogs = context_.sessionDialogsFor(u"askPasswordChange"_s);
    if (!dialogs)
        co_return;
    QPointer self{this};
    auto asking = dialogs->askPasswordChange();
    const std::optional<QVariant> answer = co_await std::move(asking);
    // No answer means the dialog ended without a request, so nothing is sent.
    if (!self || !answer)
        co_return;
    // The dialog has checked the inputs; the texts are sent as typed.
    const QVariantMap request = answer->toMap();
    auto changing =
        changePassword(request.value(u"oldPassword"_s).toString(), request.value(u"newPassword"_s).toString());
    co_await std::move(changing);
}

// Changes the password and then ends the session, so the user has to sign in with the new one.
QCoro::Task<void> TovraShellSession::changePassword(QString oldPassword, QString newPassword)
{
    // A copy, because the context's session may be replaced or emptied while the request is
    // pending.
    const std::optional<GatewaySession> session = context_.session_;
    if (!session || !context_.services() || !context_.mounted())
        co_return;
    QPointer self{this};
    try {
        // The gateway takes the new password first, the reverse of this method's own parameters.
        // Both are QStrings, so the compiler would not notice a swap.
        auto changing = context_.services()->gateway().changePassword(*session, newPassword, oldPassword);
        const QString message = co_await changing;
        if (!self)
            co_return;
        MessageOptions options;
        options.title = u"修改成功"_s;
        // The inner try keeps a failed message window away from the outer catch, which would
        // report a failure and skip the sign-out.
        try {
            auto showing = context_.frame().showMessage(message + u"，请重新登录。"_s, options);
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
        if (self)
            context_.showFailure(std::current_exception());
    }
}

} // namespace tovra::pages::account
