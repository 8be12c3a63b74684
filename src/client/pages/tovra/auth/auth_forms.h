#pragma once
// The state behind the registration / password-reset dialog and the checks of
// the change-password dialog. The dialogs are QML; what they decide is here.
//
//   AuthFlowForm { session: theState.session; mode: 0; emailVerify: true; onSucceeded: dialog.finish(true) }
//   onClicked: form.submit(email.text, password.text, confirm.text, code.text, invite.text)
#include "pages/tovra/account/tovra_shell_session.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QTimer;

namespace tovra::pages::auth {

// What the registration or reset dialog reads, as typed.
struct AuthFlowInput {
    QString email;
    QString password;
    QString confirmation;
    QString emailCode;
    QString inviteCode;
};

// The first failed check of the dialog's input (a Simplified Chinese text),
// none when it may be sent. The e-mail, code and invite code are checked
// trimmed, the password as typed.
std::optional<QString> authFlowCheck(account::AuthFlowMode mode, bool needsCode, bool inviteForce,
                                     const AuthFlowInput& input);
// The change-password dialog's check, in Simplified Chinese (the dialog
// translates it); nothing is trimmed.
std::optional<QString> changePasswordCheck(const QString& oldPassword, const QString& newPassword,
                                           const QString& confirmation);

class AuthFlowForm : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(tovra::pages::account::TovraShellSession* session MEMBER session_ NOTIFY configChanged)
    // 0 registration, 1 password reset.
    Q_PROPERTY(int mode READ mode WRITE setMode NOTIFY configChanged)
    Q_PROPERTY(bool emailVerify MEMBER emailVerify_ NOTIFY configChanged)
    Q_PROPERTY(bool inviteForce MEMBER inviteForce_ NOTIFY configChanged)
    Q_PROPERTY(bool isRegister READ isRegister NOTIFY configChanged)
    Q_PROPERTY(bool needsCode READ needsCode NOTIFY configChanged)
    // Seconds before another code may be asked for; 0 when it may.
    Q_PROPERTY(int cooldown READ cooldown NOTIFY progressChanged)
    Q_PROPERTY(bool sendingCode READ sendingCode NOTIFY progressChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY progressChanged)

public:
    static constexpr int cooldownSeconds = 60;

    explicit AuthFlowForm(QObject* parent = nullptr);
    ~AuthFlowForm() override;

    int mode() const { return int(mode_); }
    void setMode(int mode);
    bool isRegister() const { return mode_ == account::AuthFlowMode::registration; }
    bool needsCode() const { return isRegister() ? emailVerify_ : true; }
    int cooldown() const { return cooldown_; }
    bool sendingCode() const { return sendingCode_; }
    bool submitting() const { return submitting_; }
    // The countdown's tick; a second unless a test shortens it.
    void setTickInterval(std::chrono::milliseconds interval) { tick_ = interval; }

    Q_INVOKABLE void sendCode(const QString& email);
    Q_INVOKABLE void submit(const QString& email, const QString& password, const QString& confirmation,
                            const QString& emailCode, const QString& inviteCode);

Q_SIGNALS:
    void configChanged();
    void progressChanged();
    // The request went through: the dialog closes.
    void succeeded();

private:
    QCoro::Task<void> sendCodeAsync(QString email);
    QCoro::Task<void> submitAsync(account::AuthFlowSubmission submission);
    void startCooldown();
    void onTick();

    QPointer<account::TovraShellSession> session_;
    account::AuthFlowMode mode_ = account::AuthFlowMode::registration;
    bool emailVerify_ = true;
    bool inviteForce_ = false;
    int cooldown_ = 0;
    bool sendingCode_ = false;
    bool submitting_ = false;
    std::chrono::milliseconds tick_{1000};
    QTimer* timer_ = nullptr;
};

class ChangePasswordForm : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    using QObject::QObject;

    // The error text in Simplified Chinese, empty when the change may be
    // requested.
    Q_INVOKABLE QString check(const QString& oldPassword, const QString& newPassword,
                              const QString& confirmation) const;
    // A transient message.
    Q_INVOKABLE void toast(const QString& text) const;
};

} // namespace tovra::pages::auth
