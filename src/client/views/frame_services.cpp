/*
 * Supplies two forms of PageFrame: one forwards to the global state, the other logs an error for
 * each request and answers reads with nothing. runFrame() and absentFrame() hand out one shared
 * instance of each. Neither keeps data of its own, so a page reads what the global state holds at
 * that moment. The theme functions at the end work on a GlobalState passed in and involve no
 * frame.
 */
#include "views/frame_services.h"

#include "common/print.h"
#include "display/display_kit.h"
#include "providers/global_state.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tovra::frame {

namespace {

class RunFrame : public PageFrame {
public:
    void showNotifier(const QString& text, platform::MessageKind kind) override
    {
        globalState().showNotifier(text, kind);
    }

    QCoro::Task<std::optional<bool>> showMessage(QString text, MessageOptions options) override
    {
        // Not a coroutine itself: it hands back the global state's own task for the caller to
        // await.
        return globalState().showMessage(std::move(text), std::move(options));
    }

    QCoro::Task<std::optional<QVariant>> showCommonDialog(platform::DialogRequest request) override
    {
        return globalState().showCommonDialog(std::move(request));
    }

    QCoro::Task<void> openUrl(QString url) override { return globalState().openUrl(std::move(url)); }

    QCoro::Task<void> openUrlReported(QString url) override
    {
        // The lambda returns a task without being a coroutine, so its captured address is read
        // while the closure still exists. Unlike openUrl(), the opening runs inside safeRun.
        auto opening = globalState().safeRun([url]() -> QCoro::Task<void> { return globalState().openUrl(url); });
        co_await std::move(opening);
    }

    StateContainer* cells() const override { return globalState().container(); }

    QString appVersion() const override { return globalState().packageInfo.version; }

    QString coreDigest() const override { return globalState().coreSHA256; }
};

class AbsentFrame : public PageFrame {
public:
    void showNotifier(const QString&, platform::MessageKind) override { refused("a transient message"); }

    QCoro::Task<std::optional<bool>> showMessage(QString, MessageOptions) override
    {
        // The caller sees an unanswered message, whereas showCommonDialog() and openUrl() fail.
        refused("a message");
        co_return std::nullopt;
    }

    QCoro::Task<std::optional<QVariant>> showCommonDialog(platform::DialogRequest) override
    {
        refused("a dialog");
        // Fails as the task's outcome, when awaited, as a frame without a
        // window does.
        throw TracedRuntimeError("no frame to show a dialog in");
        // Control does not get here, but the keyword makes this function a coroutine; without it
        // the throw would hit the caller directly instead of being stored in the task.
        co_return std::nullopt;
    }

    QCoro::Task<void> openUrl(QString) override
    {
        refused("an address to open");
        throw TracedRuntimeError("no frame to open an address from");
        co_return;
    }

    QCoro::Task<void> openUrlReported(QString) override
    {
        refused("an address to open");
        // Ends normally after the log entry, so awaiting this form does not throw as openUrl()
        // does.
        co_return;
    }

    // Reads answer as before start-up: no cells, no version.
    StateContainer* cells() const override { return nullptr; }
    QString appVersion() const override { return {}; }
    QString coreDigest() const override { return {}; }

private:
    // What was asked is named, never its text (it may carry a service's answer).
    static void refused(const char* what)
    {
        commonPrint().log(u"A page without a frame asked for %1; nothing was done"_s.arg(QLatin1StringView(what)),
                          LogLevel::error);
    }
};

} // namespace

PageFrame& runFrame()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static RunFrame frame;
    return frame;
}

PageFrame& absentFrame()
{
    static AbsentFrame frame;
    return frame;
}

const DisplayScheme& themeScheme(GlobalState& source) { return source.theme().scheme(); }
double themeTextScale(GlobalState& source) { return source.theme().textScale(); }

void addThemeListener(GlobalState& source, QObject* owner, std::function<void()> listener)
{
    source.addThemeListener(owner, std::move(listener));
}

} // namespace tovra::frame
