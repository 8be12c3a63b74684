/*
 * Fits EmbeddedPageState to the support chat by giving it the address, the browser check, a timer
 * and the chat's texts. The constructor QML uses reads the client settings once and delegates to
 * the other, so both set up the base alike.
 */
#include "pages/tovra/support/support_web_dialog_state.h"

#include "pages/tovra/support/support_chat.h"

#include "pages/tovra/account/tovra_shell_services.h"
#include "pages/tovra/brand/tovra_inline_webview.h"

using namespace Qt::StringLiterals;

namespace tovra::pages::support {

SupportWebDialogState::SupportWebDialogState(QObject* parent)
    : SupportWebDialogState(supportUrlWithContext(), brand::supportsTovraWindowsWebView(), brand::makeQtOneShotTimer(),
                            parent)
{}

SupportWebDialogState::SupportWebDialogState(QString address, bool browserAvailable,
                                             std::unique_ptr<brand::OneShotTimer> timer, QObject* parent)
    : brand::EmbeddedPageState(
        std::move(address), browserAvailable, std::move(timer),
        {unusableSupportAddressText, windowsWebViewInitError, supportLoadErrorText, u"openSupport"_s}, parent)
{}

// Looked up from this object on each call; no frame is stored here.
PageFrame& SupportWebDialogState::pageFrame() const { return account::TovraShellServices::frameOf(this); }

} // namespace tovra::pages::support
