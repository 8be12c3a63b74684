#pragma once
// The process-wide state object: the state container of the run, the values
// start-up resolves once, and the services through which every layer reports
// to the user (a transient message, a modal dialog, guarded execution that
// logs and reports failures, opening an address in the browser) and the user
// agent of the client's own downloads.
//
// The window registers its message queue and dialog presenter while it is
// mounted; before that, messages show nothing and dialogs fail.

#include "common/traced_error.h"
#include "enum/enum.h"
#include "models/brightness.h"
#include "network/proxy_choice.h"
#include "platform/desktop/dialog_presenter.h"
#include "platform/desktop/route_navigator.h"
#include "platform/desktop/status_message_queue.h"
#include "providers/message_options.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace tovra {

class StateContainer;
class Measure;
class CommonTheme;
struct DisplayScheme;
namespace platform {
class UrlLauncher;
}

// The running client's name and version.
struct PackageInfo {
    QString appName;
    QString version;
};

struct SafeRunOptions {
    bool silence = true; // report as a transient message, else in a dialog
    std::optional<QString> title;
    std::function<void()> onStart;
    std::function<void()> onEnd;
};

class GlobalState {
public:
    // Installs the log sink of common/print.h: from then on, a log line goes
    // to the logs cell of the container while attached.
    GlobalState();
    ~GlobalState();

    // True once the one-time start work after the first frame has run; never
    // reset. Log lines are recorded only from then on.
    bool attached() const { return attached_; }
    void markAttached() { attached_ = true; }

    // The state container of the run (null until start-up creates it). Once
    // there is one, profile downloads send ua() and the proxy choice of the
    // client's own requests follows proxyRunState().
    StateContainer* container() const { return container_; }
    void setContainer(StateContainer* container);

    // Values start-up resolves once.
    QString coreSHA256;
    PackageInfo packageInfo;
    // The platform's accent colour (ARGB), this when it gives none.
    static constexpr quint32 defaultAccentColor = 0xFF52648A;
    quint32 accentColor = defaultAccentColor;
    // The primary colour the platform's palette gives per brightness; none
    // when the platform has no palette.
    std::function<std::optional<quint32>(Brightness)> corePalette;
    // Cleared when start-up applies a profile.
    bool startupPending = true;
    // MD5 of the last configuration sent to the core.
    std::optional<QString> lastConfigMd5;

    // The text measure and the derived colours of the current theme build.
    // Before the first build: a light scheme of the accent colour at the
    // platform's text scale.
    Measure& measure();
    CommonTheme& theme();
    // A new build: a new measure and new theme colours for the scale, both
    // with empty caches (a scale that is not a positive number counts as 1);
    // then every theme listener runs.
    void buildTheme(DisplayScheme scheme, double textScale);
    // `listener` runs after each build while `owner` lives.
    void addThemeListener(QObject* owner, std::function<void()> listener);

    // The window's services; null while not mounted.
    void setStatusQueue(platform::StatusMessageQueue* queue) { statusQueue_ = queue; }
    void setDialogPresenter(platform::DialogPresenter* presenter) { dialogs_ = presenter; }
    platform::StatusMessageQueue* statusQueue() const { return statusQueue_; }
    platform::DialogPresenter* dialogPresenter() const { return dialogs_; }
    void setUrlLauncher(platform::UrlLauncher* launcher) { urlLauncher_ = launcher; }
    void setNavigator(platform::RouteNavigator* navigator) { navigator_ = navigator; }
    platform::RouteNavigator* navigator() const { return navigator_; }

    // Trimmed; none for blanks, "not initialized" and "service disconnected"
    // (any letter case); a text that contains "not initialized" becomes the
    // initialising notice.
    static std::optional<QString> normalizeNotifierText(const QString& text);
    // A transient message of the given kind; nothing before the window is
    // mounted.
    void showNotifier(const QString& text, const std::optional<platform::MessageAction>& action = std::nullopt,
                      platform::MessageKind kind = platform::MessageKind::byText);
    void showNotifier(const QString& text, platform::MessageKind kind);
    // True when confirmed, false when cancelled, none when dismissed.
    QCoro::Task<std::optional<bool>> showMessage(QString text, MessageOptions options = {});
    // The same with a text of styled pieces.
    QCoro::Task<std::optional<bool>> showMessage(QList<platform::TextSpan> spans, MessageOptions options = {});
    // Fails when no window is mounted.
    QCoro::Task<std::optional<QVariant>> showCommonDialog(platform::DialogRequest request);

    // Runs the operation; a failure is logged as a warning ("<title> ===>
    // <error>, <stack>") and reported (a transient message when silent, else
    // a dialog) and gives none. The result is a task of std::optional<T>
    // (of std::optional<bool>, true when it ran, for an operation without a
    // result). Only a failure of the report reaches the
    // caller (onEnd has run).
    template <class F>
    auto safeRun(F operation, SafeRunOptions options = {});
    // safeRun with the loading flag of the tag on while it runs; failures
    // are shown in a dialog unless silenced.
    template <class F>
    auto loadingRun(F operation, std::optional<LoadingTag> tag, bool silence = false,
                    std::optional<QString> title = std::nullopt);

    // Opens an http or https address with a host in the browser; anything
    // else fails with a clear message and nothing is opened.
    QCoro::Task<void> openUrl(QString url);

    // The user's global user agent when not blank, else the client's own
    // ("tovra/v<version> Platform/windows"), else the empty text.
    QString ua() const;

    // What the proxy choice of the client's own requests follows, read from
    // the cells at the moment of asking: the proxy started (isStartProvider),
    // suspended (suspendProvider), and the core's mixed port
    // (patchClashConfigProvider); never started without a container.
    ProxyRunState proxyRunState() const;

private:
    template <class T>
    QCoro::Task<std::optional<T>> runGuarded(std::function<QCoro::Task<T>()> operation, SafeRunOptions options);
    // Logs and reports one failure.
    QCoro::Task<void> report(std::exception_ptr error, SafeRunOptions options);
    static void runHook(const std::function<void()>& hook);
    void loadingFlag(LoadingTag tag, bool on);
    void ensureTheme();

    bool attached_ = false;
    bool userAgentHooked_ = false;
    StateContainer* container_ = nullptr;
    platform::StatusMessageQueue* statusQueue_ = nullptr;
    platform::DialogPresenter* dialogs_ = nullptr;
    platform::UrlLauncher* urlLauncher_ = nullptr;
    platform::RouteNavigator* navigator_ = nullptr;
    std::unique_ptr<Measure> measure_;
    std::unique_ptr<CommonTheme> theme_;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> themeListeners_;
};

GlobalState& globalState();

// The text of an error, as the user sees it.
QString errorText(std::exception_ptr error);

namespace detail {
template <class>
struct TaskValue;
template <class T>
struct TaskValue<QCoro::Task<T>> {
    using type = T;
};
// Runs the operation and gives true: an operation without a result, as one
// whose result says it ran.
QCoro::Task<bool> ranToEnd(std::function<QCoro::Task<void>()> operation);
} // namespace detail

template <class F>
auto GlobalState::safeRun(F operation, SafeRunOptions options)
{
    using T = typename detail::TaskValue<std::invoke_result_t<F&>>::type;
    if constexpr (std::is_void_v<T>)
        return runGuarded<bool>(
            [op = std::function<QCoro::Task<void>()>(std::move(operation))] { return detail::ranToEnd(op); },
            std::move(options));
    else
        return runGuarded<T>(std::function<QCoro::Task<T>()>(std::move(operation)), std::move(options));
}

template <class F>
auto GlobalState::loadingRun(F operation, std::optional<LoadingTag> tag, bool silence, std::optional<QString> title)
{
    SafeRunOptions options;
    options.silence = silence;
    options.title = std::move(title);
    if (tag) {
        options.onStart = [this, t = *tag] { loadingFlag(t, true); };
        options.onEnd = [this, t = *tag] { loadingFlag(t, false); };
    }
    return safeRun(std::move(operation), std::move(options));
}

template <class T>
QCoro::Task<std::optional<T>> GlobalState::runGuarded(std::function<QCoro::Task<T>()> operation, SafeRunOptions options)
{
    std::exception_ptr failure;
    std::optional<T> result;
    try {
        runHook(options.onStart);
        result.emplace(co_await operation());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        runHook(options.onEnd);
        co_return result;
    }
    co_await report(failure, options);
    co_return std::nullopt;
}

} // namespace tovra
