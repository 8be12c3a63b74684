/*
 * Checks what is typed into the registration, reset and change-password dialogs, and sends the
 * first two through the session. A request is checked on the spot and a failed check goes to the
 * frame's notifier; otherwise a busy flag goes up and a detached coroutine does the waiting. The
 * form can be destroyed during that wait, so both coroutines test a guarded pointer before they
 * touch members again. A code that was sent starts a countdown, which blocks the next request
 * until it reaches 0.
 */
#include "pages/tovra/auth/auth_forms.h"

#include "pages/tovra/brand/gateway_error_texts.h"
#include "pages/tovra/brand/input_rules.h"

#include "actions/detached_task.h"
#include "pages/tovra/account/tovra_shell_services.h"
#include "views/frame_services.h"

#include <QTimer>

namespace tovra::pages::auth {

// The order of the checks decides which text appears when several fields are wrong: a bad e-mail
// hides a short password, and a short password hides a mismatch.
std::optional<QString> authFlowCheck(account::AuthFlowMode mode, bool needsCode, bool inviteForce,
                                     const AuthFlowInput& input)
{
    if (std::optional<QString> invalid = brand::validateEmailInput(brand::trimWhiteSpace(input.email)))
        return invalid;
    if (needsCode && brand::trimWhiteSpace(input.emailCode).isEmpty())
        return u"验证码不能为空"_s;
    // size() counts UTF-16 units, not visible characters: four emoji of two units each already
    // make 8 and pass.
    if (input.password.size() < 8)
        return u"密码长度至少 8 位"_s;
    if (input.password != input.confirmation)
        return u"两次输入的密码不一致"_s;
    if (mode == account::AuthFlowMode::registration && inviteForce && brand::trimWhiteSpace(input.inviteCode).isEmpty())
        return u"邀请码不能为空"_s;
    return std::nullopt;
}

std::optional<QString> changePasswordCheck(const QString& oldPassword, const QString& newPassword,
                                           const QString& confirmation)
{
    if (oldPassword.isEmpty())
        return u"请输入旧密码"_s;
    if (newPassword.size() <= 7)
        return u"新密码至少需要 8 位"_s;
    if (newPassword != confirmation)
        return u"两次输入的新密码不一致"_s;
    return std::nullopt;
}

AuthFlowForm::AuthFlowForm(QObject* parent) : QObject(parent) {}

AuthFlowForm::~AuthFlowForm()
{
    if (timer_)
        timer_->stop();
}

void AuthFlowForm::setMode(int mode)
{
    // A number other than forgot's falls back to registration, so mode_ holds one of the two modes
    // whatever QML assigns.
    const account::AuthFlowMode next = mode == int(account::AuthFlowMode::forgot) ? account::AuthFlowMode::forgot
                                                                                  : account::AuthFlowMode::registration;
    if (next == mode_)
        return;
    mode_ = next;
    Q_EMIT configChanged();
}

void AuthFlowForm::sendCode(const QString& email)
{
    const QString trimmed = brand::trimWhiteSpace(email);
    // The address is checked before the busy test below, so a bad one is reported even while the
    // cooldown runs.
    if (const std::optional<QString> invalid = brand::validateEmailInput(trimmed)) {
        account::TovraShellServices::frameOf(this).showNotifier(*invalid, platform::MessageKind::failure);
        return;
    }
    // The button is disabled meanwhile; a second request is dropped.
    if (sendingCode_ || cooldown_ > 0 || !session_)
        return;
    sendingCode_ = true;
    Q_EMIT progressChanged();
    runDetached(sendCodeAsync(trimmed), u"sendEmailCode"_s);
}

QCoro::Task<void> AuthFlowForm::sendCodeAsync(QString email)
{
    // Guards for the wait: the dialog may close and take the form with it, after which neither
    // this nor a member may be used.
    QPointer self{this};
    QPointer session = session_;
    try {
        auto sending = session->sendEmailCode(email);
        const QString message = co_await sending;
        if (!self)
            co_return;
        account::TovraShellServices::frameOf(this).showNotifier(message, platform::MessageKind::success);
        // The cooldown starts while sendingCode_ is still true, so sendCode() finds no gap between
        // the two blocks. A failure skips this line, leaving cooldown_ as it was, and another try
        // is possible at once.
        startCooldown();
    } catch (...) {
        if (self)
            account::TovraShellServices::frameOf(this).showNotifier(
                brand::friendlyGatewayError(std::current_exception()), platform::MessageKind::failure);
    }
    if (!self)
        co_return;
    sendingCode_ = false;
    Q_EMIT progressChanged();
}

void AuthFlowForm::startCooldown()
{
    if (!timer_) {
        timer_ = new QTimer(this);
        connect(timer_, &QTimer::timeout, this, &AuthFlowForm::onTick);
    }
    // Stopping and starting again gives the first second its full length. The timer repeats, so
    // onTick() has to stop it.
    timer_->stop();
    cooldown_ = cooldownSeconds;
    timer_->start(tick_);
    Q_EMIT progressChanged();
}

void AuthFlowForm::onTick()
{
    // From 60, the first 59 ticks count down to 1 and the 60th lands here, stopping the timer at
    // 0. The value never goes below 0, which sendCode() reads as free to send.
    if (cooldown_ <= 1) {
        timer_->stop();
        cooldown_ = 0;
    } else {
        --cooldown_;
    }
    Q_EMIT progressChanged();
}

void AuthFlowForm::submit(const QString& email, const QString& password, const QString& confirmation,
                          const QString& emailCode, const QString& inviteCode)
{
    const AuthFlowInput input{email, password, confirmation, emailCode, inviteCode};
    if (const std::optional<QString> failed = authFlowCheck(mode_, needsCode(), inviteForce_, input)) {
        account::TovraShellServices::frameOf(this).showNotifier(*failed, platform::MessageKind::failure);
        return;
    }
    if (submitting_ || !session_)
        return;
    submitting_ = true;
    Q_EMIT progressChanged();
    // Trimmed just as authFlowCheck() trimmed them, so what is sent is what was checked. The
    // password goes as typed, because spaces in it count.
    account::AuthFlowSubmission submission{brand::trimWhiteSpace(email), password, brand::trimWhiteSpace(emailCode),
                                           brand::trimWhiteSpace(inviteCode)};
    // Only the registration takes an invite code; a code the gateway does not
    // ask for is not sent.
    if (!needsCode())
        submission.emailCode.clear();
    if (!isRegister())
        submission.inviteCode.clear();
    runDetached(submitAsync(std::move(submission)), u"authFlowSubmit"_s);
}

QCoro::Task<void> AuthFlowForm::submitAsync(account::AuthFlowSubmission submission)
{
    QPointer self{this};
    QPointer session = session_;
    bool done = false;
    try {
        auto submitting = session->submitAuthFlow(mode_, std::move(submission));
        co_await submitting;
        done = true;
    } catch (...) {
        if (self)
            account::TovraShellServices::frameOf(this).showNotifier(
                brand::friendlyGatewayError(std::current_exception()), platform::MessageKind::failure);
    }
    if (!self)
        co_return;
    // Lowered after success and failure alike, or the form would refuse further submissions.
    submitting_ = false;
    Q_EMIT progressChanged();
    // Emitted last, since a handler may close the dialog and with it the form; no member is
    // touched afterwards.
    if (done)
        Q_EMIT succeeded();
}

QString ChangePasswordForm::check(const QString& oldPassword, const QString& newPassword,
                                  const QString& confirmation) const
{
    // A passed check has no text and becomes a null QString, for which isEmpty() is true.
    return changePasswordCheck(oldPassword, newPassword, confirmation).value_or(QString());
}

void ChangePasswordForm::toast(const QString& text) const
{
    account::TovraShellServices::frameOf(this).showNotifier(text, platform::MessageKind::failure);
}

} // namespace tovra::pages::auth
