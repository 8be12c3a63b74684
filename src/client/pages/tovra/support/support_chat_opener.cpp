#include "pages/tovra/support/support_chat_opener.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace tovra::pages::support {

SupportChatOpener::~SupportChatOpener()
{
    if (state_ && state_->supportChat() == this)
        state_->setSupportChat(nullptr);
}

void SupportChatOpener::setShellState(account::TovraShellState* state)
{
    if (state_ || !state)
        return;
    state_ = state;
    // It lives as long as the state it works for, and no longer.
    setParent(state);
    state->setSupportChat(this);
    Q_EMIT shellStateChanged();
}

QCoro::Task<void> SupportChatOpener::showSupportChat()
{
    if (!state_)
        co_return;
    auto showing = state_->openDialog(QUrl(u"qrc:/Tovra/Pages/Support/SupportWebDialog.qml"_s), {}, chatLimit);
    co_await std::move(showing);
}

} // namespace tovra::pages::support
