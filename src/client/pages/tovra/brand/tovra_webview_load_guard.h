#pragma once
// When a load error of the embedded browser in the payment and support
// dialogs is shown: only when the page has still not completed loading a
// while after the error. Embedded pages often report an error for a part of
// the page and then complete all the same; such an error is never shown.
//
// TovraWindowsWebViewLoadGuard holds the state of one page.
// TovraWebViewLoadErrorDelay drives a guard as a dialog does, with the 3 s
// wait after an error on a timer that is handed in.

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace tovra::pages::brand {

// How a page load failed, in the embedded browser's own terms.
enum class WebErrorStatus {
    Unknown = 0,
    ServerUnreachable = 6,
    Timeout = 7,
    Disconnected = 11,
    CannotConnect = 12,
    HostNameNotResolved = 13,
};

// The status of a failed load as the browser engine reports it: its error
// domain (0 none, 1 internal, 2 connection, 3 certificate, 4 HTTP, 5 FTP,
// 6 DNS, 7 HTTP status) and the network error code.
WebErrorStatus webErrorStatusOf(int errorDomain, int errorCode);

// The texts a dialog shows for a failed load of its page: the server not
// reached (unreachable, disconnected, refused), a time-out, a name that did
// not resolve, anything else.
struct WebLoadErrorTexts {
    QString cannotConnect;
    QString timeout;
    QString hostNameNotResolved;
    QString other;
};
QString webLoadErrorText(WebErrorStatus status, const WebLoadErrorTexts& texts);

class TovraWindowsWebViewLoadGuard {
public:
    // A new page load begins: nothing completed, no error.
    void markLoading();
    // An error was reported for the load; ignored once the page completed.
    void markLoadError(const QString& text);
    // The waiting time after an error has passed: a pending error of a page
    // that has not completed becomes the shown error.
    void promotePendingErrorIfUncompleted();
    // The page completed loading: any error is forgotten.
    void markCompleted();

    bool completed() const { return completed_; }
    const std::optional<QString>& pendingError() const { return pendingError_; }
    const std::optional<QString>& shownError() const { return shownError_; }

private:
    bool completed_ = false;
    std::optional<QString> pendingError_;
    std::optional<QString> shownError_;
};

// A single-shot timer: start() replaces any earlier start.
class OneShotTimer {
public:
    virtual ~OneShotTimer() = default;
    virtual void start(std::chrono::milliseconds delay, std::function<void()> onTimeout) = 0;
    virtual void stop() = 0;
};

// A OneShotTimer on the calling thread's event loop.
std::unique_ptr<OneShotTimer> makeQtOneShotTimer();

class TovraWebViewLoadErrorDelay : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds errorDelay{3000};

    explicit TovraWebViewLoadErrorDelay(std::unique_ptr<OneShotTimer> timer = makeQtOneShotTimer(),
                                        QObject* parent = nullptr);
    ~TovraWebViewLoadErrorDelay() override;

    // The page address was loaded, or the browser reports loading.
    void loading();
    // The browser reports a completed navigation.
    void completed();
    // The browser reports a load error: shown after errorDelay unless the
    // page completes first.
    void failed(const QString& text);

    const TovraWindowsWebViewLoadGuard& guard() const { return guard_; }

Q_SIGNALS:
    void errorShown(const QString& text);

private:
    void promote();

    std::unique_ptr<OneShotTimer> timer_;
    TovraWindowsWebViewLoadGuard guard_;
};

} // namespace tovra::pages::brand
