#include "pages/tovra/support/support_web_dialog_state.h"

#include "pages/tovra/support/support_chat.h"

#include "pages/tovra/brand/tovra_inline_webview.h"

using namespace Qt::StringLiterals;

namespace tovra::shell {

SupportWebDialogState::SupportWebDialogState(QObject* parent)
    : SupportWebDialogState(supportUrlWithContext(), supportsTovraWindowsWebView(), makeQtOneShotTimer(), parent)
{}

SupportWebDialogState::SupportWebDialogState(QString address, bool browserAvailable,
                                             std::unique_ptr<OneShotTimer> timer, QObject* parent)
    : EmbeddedPageState(std::move(address), browserAvailable, std::move(timer),
                        {unusableSupportAddressText, windowsWebViewInitError, supportLoadErrorText, u"openSupport"_s},
                        parent)
{}

} // namespace tovra::shell
