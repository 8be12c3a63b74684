#include "pages/tovra/brand/tovra_webview_load_guard.h"

#include <QTimer>

namespace tovra {

void TovraWindowsWebViewLoadGuard::markLoading()
{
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
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            if (onTimeout_)
                onTimeout_();
        });
    }
    void start(std::chrono::milliseconds delay, std::function<void()> onTimeout) override
    {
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

TovraWebViewLoadErrorDelay::~TovraWebViewLoadErrorDelay() { timer_->stop(); }

void TovraWebViewLoadErrorDelay::loading() { guard_.markLoading(); }

void TovraWebViewLoadErrorDelay::completed()
{
    timer_->stop();
    guard_.markCompleted();
}

void TovraWebViewLoadErrorDelay::failed(const QString& text)
{
    guard_.markLoadError(text);
    timer_->start(errorDelay, [this] { promote(); });
}

void TovraWebViewLoadErrorDelay::promote()
{
    guard_.promotePendingErrorIfUncompleted();
    if (guard_.shownError())
        Q_EMIT errorShown(*guard_.shownError());
}

} // namespace tovra
