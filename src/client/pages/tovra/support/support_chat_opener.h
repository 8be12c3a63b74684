#pragma once
// Opens the support chat over the window for a shell state. The view makes
// one for its state, which it then serves:
//
//   SupportChatOpener { shellState: theState }
#include "pages/tovra/account/support_chat_dialog.h"
#include "pages/tovra/account/tovra_shell_state.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <chrono>

namespace tovra::pages::support {

class SupportChatOpener : public QObject, public account::SupportChatDialog {
    Q_OBJECT
    QML_ELEMENT
    // The state whose requests for the chat this opener serves; set once.
    Q_PROPERTY(
        tovra::pages::account::TovraShellState* shellState READ shellState WRITE setShellState NOTIFY shellStateChanged)

public:
    // Nothing waits on the chat's answer, and a conversation may well last
    // longer than a flow's screen: it stays up to a day.
    static constexpr std::chrono::hours chatLimit{24};

    explicit SupportChatOpener(QObject* parent = nullptr) : QObject(parent) {}
    ~SupportChatOpener() override;

    account::TovraShellState* shellState() const { return state_; }
    void setShellState(account::TovraShellState* state);

    QCoro::Task<void> showSupportChat() override;

Q_SIGNALS:
    void shellStateChanged();

private:
    QPointer<account::TovraShellState> state_;
};

} // namespace tovra::pages::support
