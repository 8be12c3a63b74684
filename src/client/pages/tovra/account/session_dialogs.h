#pragma once
// What the session asks of the dialogs of signing up, resetting and changing
// the password, which live above it with the sign-in view (auth/): that area
// opens them and registers itself with the state it works for.
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tovra::pages::account {

// The two uses of the e-mail-verified account dialog.
enum class AuthFlowMode { registration, forgot };

class SessionDialogs {
public:
    virtual ~SessionDialogs() = default;
    // The registration or reset dialog, shown at once and busy until the
    // registration settings are read; its form sends through the session.
    // Ends when it closes.
    virtual QCoro::Task<void> showAuthFlow(AuthFlowMode mode) = 0;
    // The change-password dialog's answer (the old and the new password, as
    // checked by the dialog); none when it was closed without one.
    virtual QCoro::Task<std::optional<QVariant>> askPasswordChange() = 0;
};

} // namespace tovra::pages::account
