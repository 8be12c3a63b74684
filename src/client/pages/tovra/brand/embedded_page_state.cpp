/*
 * Turns the embedded browser's load events into the initialised flag, the progress and the error
 * text that the view binds to. The load handlers first check that the page is still active and
 * then write through setPage, which emits one signal for a real change. A load failure takes a
 * longer way: its text goes to the delay object, and only that object's errorShown signal brings
 * it into the state. Progress moves in fixed steps, 10 when created, 35 while loading and 100 when
 * completed.
 */
#include "pages/tovra/brand/embedded_page_state.h"

#include "common/web_address.h"
#include "pages/tovra/brand/open_outside.h"
#include "views/frame_services.h"

#include <QUrl>

namespace tovra::pages::brand {

EmbeddedPageState::EmbeddedPageState(QString address, bool browserAvailable, std::unique_ptr<OneShotTimer> errorTimer,
                                     Texts texts, QObject* parent)
    : QObject(parent), address_(std::move(address)), texts_(std::move(texts)),
      openable_(isWebAddress(QUrl(address_, QUrl::StrictMode))), browserAvailable_(browserAvailable),
      delay_(new TovraWebViewLoadErrorDelay(std::move(errorTimer), this))
{
    // Written directly rather than through setPage, as nothing can be connected to changed during
    // construction.
    if (!openable_)
        errorText_ = texts_.unusableAddress;
    connect(delay_, &TovraWebViewLoadErrorDelay::errorShown, this, [this](const QString& text) {
        if (active_)
            setPage(initialised_, progress_, text);
    });
}

void EmbeddedPageState::setPage(bool initialised, int progress, QString errorText)
{
    // The text is taken by value, so a caller may pass errorText_ itself and the move below still
    // works on a separate copy.
    if (initialised == initialised_ && progress == progress_ && errorText == errorText_)
        return;
    initialised_ = initialised;
    progress_ = progress;
    errorText_ = std::move(errorText);
    Q_EMIT changed();
}

void EmbeddedPageState::stopPage()
{
    // The handlers test active_ before they use delay_, so the flag must be false once the pointer
    // is null. A second call is harmless, since deleting null does nothing.
    active_ = false;
    delete delay_;
    delay_ = nullptr;
}

void EmbeddedPageState::pageCreated()
{
    if (!active_ || pageAddress().isEmpty())
        return;
    delay_->loading();
    setPage(true, 10, errorText_);
}

void EmbeddedPageState::pageFailed(const QString& description)
{
    if (!active_)
        return;
    // Shown at once, without the delay used for load errors. With no initError function the
    // browser's description is shown unchanged.
    setPage(initialised_, progress_, texts_.initError ? texts_.initError(description) : description);
}

void EmbeddedPageState::loadingStarted()
{
    if (!active_)
        return;
    delay_->loading();
    setPage(initialised_, 35, errorText_);
}

void EmbeddedPageState::loadingCompleted()
{
    if (!active_)
        return;
    delay_->completed();
    setPage(initialised_, 100, clearedError());
}

void EmbeddedPageState::loadingStopped()
{
    // A stop after the page completed (the browser reports one when a page
    // ends its own later requests) is no new load: the page stays shown.
    if (!active_ || delay_->guard().completed())
        return;
    setPage(initialised_, 35, errorText_);
}

void EmbeddedPageState::loadFailed(int errorDomain, int errorCode)
{
    // Without a loadError function the failure is dropped before the delay sees it, and the
    // progress stays where it was.
    if (!active_ || !texts_.loadError)
        return;
    delay_->failed(texts_.loadError(webErrorStatusOf(errorDomain, errorCode)));
}

void EmbeddedPageState::addressChanged(const QString&) {}

void EmbeddedPageState::openExternally() const
{
    if (!openable_)
        return;
    openOutside(pageFrame(), address_, texts_.openTitle, texts_.openFailed ? texts_.openFailed() : QString());
}

PageFrame& EmbeddedPageState::pageFrame() const { return frame::absentFrame(); }

} // namespace tovra::pages::brand
