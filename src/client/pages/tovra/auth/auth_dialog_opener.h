#pragma once
// Opens the sign-in area's dialogs for the session of a shell state: the
// registration or reset dialog, filled with the registration settings once
// read, and the change-password dialog. The view makes one for its state,
// which it then serves:
//
//   AuthDialogOpener { shellState: theState }
#include "pages/tovra/account/session_dialogs.h"
#include "pages/tovra/account/tovra_shell_state.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace tovra::pages::auth {

class AuthDialogOpener : public QObject, public account::SessionDialogs {
    Q_OBJECT
    QML_ELEMENT
    // The state whose session this opener serves; set once.
    Q_PROPERTY(
        tovra::pages::account::TovraShellState* shellState READ shellState WRITE setShellState NOTIFY shellStateChanged)

public:
    explicit AuthDialogOpener(QObject* parent = nullptr) : QObject(parent) {}
    ~AuthDialogOpener() override;

    account::TovraShellState* shellState() const { return state_; }
    void setShellState(account::TovraShellState* state);

    QCoro::Task<void> showAuthFlow(account::AuthFlowMode mode) override;
    QCoro::Task<std::optional<QVariant>> askPasswordChange() override;

Q_SIGNALS:
    void shellStateChanged();

private:
    QPointer<account::TovraShellState> state_;
};

} // namespace tovra::pages::auth
