#pragma once
// What the state asks of the support chat's dialog, which lives above it
// (support/): that area opens it and registers itself with the state it
// works for.
#include <qcoro/qcorotask.h>

namespace tovra::pages::account {

class SupportChatDialog {
public:
    virtual ~SupportChatDialog() = default;
    // The chat over the window; ends when it closes.
    virtual QCoro::Task<void> showSupportChat() = 0;
};

} // namespace tovra::pages::account
