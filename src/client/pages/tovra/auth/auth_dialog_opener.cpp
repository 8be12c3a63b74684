#include "pages/tovra/auth/auth_dialog_opener.h"

#include "pages/tovra/account/tovra_shell_session.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace tovra::pages::auth {

AuthDialogOpener::~AuthDialogOpener()
{
    if (state_ && state_->sessionDialogs() == this)
        state_->setSessionDialogs(nullptr);
}

void AuthDialogOpener::setShellState(account::TovraShellState* state)
{
    if (state_ || !state)
        return;
    state_ = state;
    // It lives as long as the state it works for, and no longer.
    setParent(state);
    state->setSessionDialogs(this);
    Q_EMIT shellStateChanged();
}

QCoro::Task<void> AuthDialogOpener::showAuthFlow(account::AuthFlowMode mode)
{
    if (!state_)
        co_return;
    QPointer self{this};
    account::TovraShellSession* session = state_->session();
    // The gateway may take seconds to say: the dialog shows meanwhile, its
    // form waiting. The form sends through the session; a success closes it.
    QPointer<QObject> dialog;
    auto showing =
        state_->openDialog(QUrl(u"qrc:/Tovra/Pages/Auth/AuthFlowDialog.qml"_s),
                           {{u"session"_s, QVariant::fromValue(session)}, {u"mode"_s, int(mode)}, {u"loading"_s, true}},
                           account::TovraShellState::dialogLimit, [&dialog](QObject* made) { dialog = made; });
    auto reading = session->loadAuthConfig();
    const GatewayAuthConfig config = co_await reading;
    // Closed while it waited: it stays closed.
    if (self && state_ && state_->mounted() && dialog && dialog->property("loading").toBool()) {
        dialog->setProperty("emailVerify", config.isEmailVerify);
        dialog->setProperty("inviteForce", config.isInviteForce);
        dialog->setProperty("loading", false);
    }
    co_await std::move(showing);
}

QCoro::Task<std::optional<QVariant>> AuthDialogOpener::askPasswordChange()
{
    if (!state_)
        co_return std::nullopt;
    auto asking = state_->openDialog(QUrl(u"qrc:/Tovra/Pages/Auth/ChangePasswordDialog.qml"_s), {},
                                     account::TovraShellState::dialogLimit);
    std::optional<QVariant> answer = co_await std::move(asking);
    co_return answer;
}

} // namespace tovra::pages::auth
