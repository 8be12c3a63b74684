#include "pages/tovra/support/support_web_dialog_state.h"

#include "pages/tovra/support/support_chat.h"

#include "pages/tovra/brand/tovra_inline_webview.h"
#include "pages/tovra/brand/open_outside.h"

using namespace Qt::StringLiterals;

namespace tovra::shell {

SupportWebDialogState::SupportWebDialogState(QObject* parent)
    : SupportWebDialogState(supportUrlWithContext(), supportsTovraWindowsWebView(), makeQtOneShotTimer(), parent)
{}

SupportWebDialogState::SupportWebDialogState(QString address, bool browserAvailable,
                                             std::unique_ptr<OneShotTimer> timer, QObject* parent)
    : QObject(parent), address_(std::move(address)), openable_(isOpenableSupportAddress(address_)),
      browserAvailable_(browserAvailable), delay_(new TovraWebViewLoadErrorDelay(std::move(timer), this))
{
    if (!openable_)
        errorText_ = unusableSupportAddressText;
    connect(delay_, &TovraWebViewLoadErrorDelay::errorShown, this,
            [this](const QString& text) { set(initialised_, progress_, text); });
}

void SupportWebDialogState::set(bool initialised, int progress, QString errorText)
{
    if (initialised == initialised_ && progress == progress_ && errorText == errorText_)
        return;
    initialised_ = initialised;
    progress_ = progress;
    errorText_ = std::move(errorText);
    Q_EMIT changed();
}

void SupportWebDialogState::pageCreated()
{
    if (pageAddress().isEmpty())
        return;
    delay_->loading();
    set(true, 10, errorText_);
}

void SupportWebDialogState::pageFailed(const QString& description)
{
    set(initialised_, progress_, windowsWebViewInitError(description));
}

void SupportWebDialogState::loadingStarted()
{
    delay_->loading();
    set(initialised_, 35, errorText_);
}

void SupportWebDialogState::loadingCompleted()
{
    delay_->completed();
    set(initialised_, 100, openable_ ? QString() : errorText_);
}

void SupportWebDialogState::loadingStopped()
{
    // A stop after the page completed (the browser reports one when a page
    // ends its own later requests) is no new load: the page stays shown.
    if (delay_->guard().completed())
        return;
    set(initialised_, 35, errorText_);
}

void SupportWebDialogState::loadFailed(int errorDomain, int errorCode)
{
    delay_->failed(supportLoadErrorText(webErrorStatusOf(errorDomain, errorCode)));
}

void SupportWebDialogState::openExternally() const
{
    if (!openable_)
        return;
    openOutside(address_, u"openSupport"_s);
}

} // namespace tovra::shell
