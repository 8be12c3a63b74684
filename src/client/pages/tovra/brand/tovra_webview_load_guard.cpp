/*
 * Holds back load errors of an embedded page until a wait has passed, and sorts engine errors into
 * the few texts a dialog shows. An error is first stored as pending and starts the timer; when the
 * timer fires, it becomes the shown error and is emitted, unless a completed load or a new one has
 * cleared it. The guard keeps this state without knowing about time, and the delay object adds the
 * timer and the signal.
 */
#include "pages/tovra/brand/tovra_webview_load_guard.h"

#include <QTimer>

namespace tovra::pages::brand {

void TovraWindowsWebViewLoadGuard::markLoading()
{
    // Must be cleared here, or errors of the new load would be ignored because the previous one
    // completed.
    completed_ = false;
    pendingError_.reset();
    shownError_.reset();
}

void TovraWindowsWebViewLoadGuard::markLoadError(const QString& text)
{
    if (!completed_)
        pendingError_ = text;
}

void TovraWindowsWebViewLoadGuard::promotePendingErrorIfUncompleted()
{
    // The pending error is kept after it is promoted; a new load or a completion clears both.
    if (!completed_ && pendingError_)
        shownError_ = pendingError_;
}

void TovraWindowsWebViewLoadGuard::markCompleted()
{
    completed_ = true;
    pendingError_.reset();
    shownError_.reset();
}

namespace {

class QtOneShotTimer final : public OneShotTimer {
public:
    QtOneShotTimer()
    {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        // The timer is also the connection's context, so the lambda, which captures this object,
        // is disconnected when the timer is destroyed.
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            if (onTimeout_)
                onTimeout_();
        });
    }
    void start(std::chrono::milliseconds delay, std::function<void()> onTimeout) override
    {
        // Replaces the earlier callback, and starting a running QTimer restarts its wait, so only
        // the latest start fires.
        onTimeout_ = std::move(onTimeout);
        timer_.start(delay);
    }
    void stop() override { timer_.stop(); }

private:
    QTimer timer_;
    std::function<void()> onTimeout_;
};

} // namespace

std::unique_ptr<OneShotTimer> makeQtOneShotTimer() { return std::make_unique<QtOneShotTimer>(); }

TovraWebViewLoadErrorDelay::TovraWebViewLoadErrorDelay(std::unique_ptr<OneShotTimer> timer, QObject* parent)
    : QObject(parent), timer_(std::move(timer))
{}

// The pending callback captures this object, and a timer handed in may be of another kind, so it
// is stopped explicitly.
TovraWebViewLoadErrorDelay::~TovraWebViewLoadErrorDelay() { timer_->stop(); }

// A wait that is still running is left to run out: it then finds no pending error and emits
// nothing, unless a new failure has restarted it.
void TovraWebViewLoadErrorDelay::loading() { guard_.markLoading(); }

void TovraWebViewLoadErrorDelay::completed()
{
    timer_->stop();
    guard_.markCompleted();
}

void TovraWebViewLoadErrorDelay::failed(const QString& text)
{
    guard_.markLoadError(text);
    // Each failure restarts the full wait: errors at 0 s and 2 s give one signal at 5 s, with the
    // second text. After a completion the timer still runs, but there is nothing to promote.
    timer_->start(errorDelay, [this] { promote(); });
}

void TovraWebViewLoadErrorDelay::promote()
{
    guard_.promotePendingErrorIfUncompleted();
    if (guard_.shownError())
        Q_EMIT errorShown(*guard_.shownError());
}

WebErrorStatus webErrorStatusOf(int errorDomain, int errorCode)
{
    constexpr int dnsDomain = 6;
    // The DNS domain decides by itself, whatever the code; for the other domains only the code
    // counts.
    if (errorDomain == dnsDomain)
        return WebErrorStatus::HostNameNotResolved;
    // Network error codes of the browser engine.
    switch (errorCode) {
    case -105: // name not resolved
    case -137: // name resolution failed
        return WebErrorStatus::HostNameNotResolved;
    case -7:   // timed out
    case -118: // connection timed out
        return WebErrorStatus::Timeout;
    case -106: // internet disconnected
    case -100: // connection closed
    case -101: // connection reset
    case -21:  // network changed
        return WebErrorStatus::Disconnected;
    case -102: // connection refused
    case -104: // connection failed
        return WebErrorStatus::CannotConnect;
    case -109: // address unreachable
    case -108: // address invalid
        return WebErrorStatus::ServerUnreachable;
    default:
        return WebErrorStatus::Unknown;
    }
}

QString webLoadErrorText(WebErrorStatus status, const WebLoadErrorTexts& texts)
{
    switch (status) {
    case WebErrorStatus::ServerUnreachable:
    case WebErrorStatus::Disconnected:
    case WebErrorStatus::CannotConnect:
        return texts.cannotConnect;
    case WebErrorStatus::Timeout:
        return texts.timeout;
    case WebErrorStatus::HostNameNotResolved:
        return texts.hostNameNotResolved;
    case WebErrorStatus::Unknown:
        // Leaves the switch for the shared fallback text below, which also serves a value outside
        // the enumerators.
        break;
    }
    return texts.other;
}

} // namespace tovra::pages::brand
