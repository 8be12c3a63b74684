/*
 * Keeps what the whole process shares: the state container, the theme and the window's services.
 * Guarded runs that fail lead into report(), which logs and then uses showNotifier() or, through
 * showMessage() and showCommonDialog(), the mounted presenter. The log sink, the user agent and
 * the proxy state ask globalState() when they are called, so they follow a container set later.
 * The container and the services are plain pointers this object does not own.
 */
#include "providers/global_state.h"

#include "common/print.h"
#include "display/display_kit.h"
#include "common/utils.h"
#include "l10n/app_localizations.h"
#include "l10n/current_app_localizations.h"
#include "models/log.h"
#include "network/request.h"
#include "platform/desktop/url_launcher.h"
#include "providers/app_state_cells.h"
#include "providers/derived_cells.h"
#include "providers/settings_cells.h"
#include "providers/state_container.h"
#include "common/web_address.h"

#include <QUrl>

#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {

void logToCell(LogLevel level, const QString& payload)
{
    // Lines that arrive before markAttached() or without a container are dropped here, not kept
    // for later.
    const GlobalState& state = globalState();
    if (!state.attached() || !state.container())
        return;
    state.container()->notifier(logsProvider()).add(Log{level, payload, Log::stampNow()});
}

} // namespace

// Rethrows to find the type, so the pointer must hold an exception. The text of what() is read as
// UTF-8, which matches the toStdString() messages thrown in openUrl().
QString errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (const QString& text) {
        return text;
    } catch (...) {
        return u"unknown error"_s;
    }
}

GlobalState::GlobalState() { setLogSink(&logToCell); }

// Defined here because the header only forward-declares Measure and CommonTheme, and unique_ptr
// needs the complete types to delete them.
GlobalState::~GlobalState() = default;

void GlobalState::setContainer(StateContainer* container)
{
    container_ = container;
    if (!container)
        return;
    // Installed once, since the callback looks up the current container itself. Setting the
    // container to null leaves it in place; ua() then falls back to the packaged version.
    if (!userAgentHooked_) {
        userAgentHooked_ = true;
        request().setUserAgentSource([] { return globalState().ua(); });
    }
    setProxyRunStateSource([] { return globalState().proxyRunState(); });
}

GlobalState& globalState()
{
    static GlobalState instance;
    return instance;
}

// ---- theme build -----------------------------------------------------------------

void GlobalState::ensureTheme()
{
    // Testing theme_ alone is enough: measure_ is always set just before it, here and in
    // buildTheme().
    if (theme_)
        return;
    DisplayScheme scheme;
    scheme.primary = QColor::fromRgba(accentColor);
    scheme.secondary = QColor(0xFF5A5D72);
    scheme.surface = QColor(Qt::white);
    const double scale = defaultTextScaleFactor();
    measure_ = std::make_unique<Measure>(scale);
    theme_ = std::make_unique<CommonTheme>(std::move(scheme), scale);
}

Measure& GlobalState::measure()
{
    ensureTheme();
    return *measure_;
}

CommonTheme& GlobalState::theme()
{
    ensureTheme();
    return *theme_;
}

void GlobalState::buildTheme(DisplayScheme scheme, double textScale)
{
    const double scale = std::isfinite(textScale) && textScale > 0 ? textScale : 1.0;
    // Replaces both objects, so references taken earlier from measure() or theme() must not be
    // used after this.
    measure_ = std::make_unique<Measure>(scale);
    theme_ = std::make_unique<CommonTheme>(std::move(scheme), scale);
    // A listener may add another; those wait for the next build.
    std::erase_if(themeListeners_, [](const auto& entry) { return entry.first.isNull(); });
    // The loop runs over a copy because a listener that adds another may reallocate the member
    // vector. The owner is tested again since an earlier listener in the same pass may have
    // destroyed it.
    const auto listeners = themeListeners_;
    for (const auto& [owner, listener] : listeners)
        if (owner)
            listener();
}

void GlobalState::addThemeListener(QObject* owner, std::function<void()> listener)
{
    // A null owner counts as a destroyed one: the next build drops the entry without running it.
    themeListeners_.emplace_back(owner, std::move(listener));
}

// ---- messages and dialogs ------------------------------------------------------

std::optional<QString> GlobalState::normalizeNotifierText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.compare(u"not initialized", Qt::CaseInsensitive) == 0
        || trimmed.compare(u"service disconnected", Qt::CaseInsensitive) == 0)
        return std::nullopt;
    // Must follow the exact comparison above: "Not Initialized" alone gives none, while "core not
    // initialized" gives the notice.
    if (trimmed.contains(u"not initialized", Qt::CaseInsensitive))
        return u"代理服务正在初始化，请稍后再试。"_s;
    return trimmed;
}

void GlobalState::showNotifier(const QString& text, platform::MessageKind kind)
{
    showNotifier(text, std::nullopt, kind);
}

void GlobalState::showNotifier(const QString& text, const std::optional<platform::MessageAction>& action,
                               platform::MessageKind kind)
{
    const auto normalized = normalizeNotifierText(text);
    if (!normalized || normalized->isEmpty() || !statusQueue_)
        return;
    // The view's own rule once more: a normalised text stays as it is.
    if (const auto again = normalizeNotifierText(*normalized))
        statusQueue_->message(*again, action, kind);
}

QCoro::Task<std::optional<bool>> GlobalState::showMessage(QString text, MessageOptions options)
{
    return showMessage(QList<platform::TextSpan>{{std::move(text)}}, std::move(options));
}

QCoro::Task<std::optional<bool>> GlobalState::showMessage(QList<platform::TextSpan> spans, MessageOptions options)
{
    const AppLocalizations& texts = currentAppLocalizations();
    platform::DialogRequest request;
    request.title = options.title.value_or(texts.tip());
    // The body gets the joined text in every case, and must be built before the spans are moved
    // into the request.
    for (const platform::TextSpan& span : std::as_const(spans))
        request.body += span.text;
    // A plain text needs no styling.
    if (spans.size() > 1 || (spans.size() == 1 && spans.front().style != platform::TextSpan::Style::plain))
        request.spans = std::move(spans);
    if (options.cancelable)
        request.buttons.append(
            {options.cancelText.value_or(texts.cancel()), false, platform::DialogButton::Style::text});
    request.buttons.append(
        {options.confirmText.value_or(texts.confirm()), true, platform::DialogButton::Style::filled});
    request.dismissible = options.dismissible;
    request.useRootNavigator = options.useRootNavigator;
    auto shown = showCommonDialog(std::move(request));
    const std::optional<QVariant> closedWith = co_await shown;
    // No value, or an invalid one, means the dialog closed without a button, which callers can
    // thus tell from false, the value of the cancel button.
    if (!closedWith || !closedWith->isValid())
        co_return std::nullopt;
    co_return closedWith->toBool();
}

QCoro::Task<std::optional<QVariant>> GlobalState::showCommonDialog(platform::DialogRequest request)
{
    // Inside a coroutine this throw is held by the task and reaches the caller at co_await.
    if (!dialogs_)
        throw TracedRuntimeError("no window is mounted to show a dialog");
    auto shown = dialogs_->show(std::move(request));
    co_return co_await shown;
}

// ---- guarded execution -----------------------------------------------------------

void GlobalState::runHook(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

void GlobalState::loadingFlag(LoadingTag tag, bool on)
{
    if (!container_)
        return;
    Loading& flag = container_->notifier(loadingProvider()(tag));
    if (on)
        flag.start();
    else
        flag.stop();
}

QCoro::Task<void> GlobalState::report(std::exception_ptr error, SafeRunOptions options)
{
    const QString text = errorText(error);
    // With no title and the error "boom" the line starts "null ===> boom, " and the stack follows.
    commonPrint().log(options.title.value_or(u"null"_s) + u" ===> "_s + text + u", "_s + stackOf(error),
                      LogLevel::warning);
    const std::function<void()> onEnd = options.onEnd;
    // The end hook runs on both paths, so a loading flag is cleared even when showMessage() fails
    // for want of a presenter. With a dialog it runs only after the dialog has closed.
    try {
        if (options.silence) {
            showNotifier(text);
        } else {
            MessageOptions message;
            message.title = options.title;
            auto shown = showMessage(text, message);
            co_await shown;
        }
    } catch (...) {
        runHook(onEnd);
        throw;
    }
    runHook(onEnd);
}

// Taking the operation by value keeps the function object, and with it the captures of a coroutine
// lambda, alive in this frame until the awaited task ends.
QCoro::Task<bool> detail::ranToEnd(std::function<QCoro::Task<void>()> operation)
{
    auto running = operation();
    co_await running;
    co_return true;
}

// ---- the browser and the user agent ------------------------------------------------

QCoro::Task<void> GlobalState::openUrl(QString text)
{
    // The user reads these: in the interface's language, with what to do.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    // The address is judged before the launcher, so a bad one gets its own message even when no
    // launcher is set.
    if (!isWebAddress(url))
        throw std::invalid_argument(currentAppLocalizations().addressNotOpenable().toStdString());
    if (!urlLauncher_)
        throw TracedRuntimeError(currentAppLocalizations().browserUnavailable().toStdString());
    if (!urlLauncher_->open(url))
        throw TracedRuntimeError(currentAppLocalizations().browserOpenFailed().toStdString());
    // Makes the function a coroutine, so the failures above arrive when the task is awaited, not
    // at the call.
    co_return;
}

QString GlobalState::ua() const
{
    if (container_) {
        const auto& globalUa = container_->read(patchClashConfigProvider()).globalUa;
        if (globalUa && !globalUa->trimmed().isEmpty())
            return globalUa->trimmed();
    }
    if (packageInfo.version.isEmpty())
        return {};
    return userAgentForVersion(packageInfo.version);
}

ProxyRunState GlobalState::proxyRunState() const
{
    if (!container_)
        return {};
    return {container_->read(isStartProvider()), container_->read(suspendProvider()),
            int(container_->read(patchClashConfigProvider()).mixedPort)};
}

} // namespace tovra
