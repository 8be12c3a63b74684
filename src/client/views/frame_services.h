#pragma once
// What a page asks of the frame it is shown in and of the run, without
// reaching the process-wide state object: a transient message, a modal
// message, an address opened in the browser, the state cells, and the few
// values start-up resolved once. A page is handed a PageFrame in its context
// (a test may hand a stand-in); the run's goes to the process-wide state.
// The pages include this header, never providers/global_state.h (the floors
// refuse that include under pages/).
#include "platform/desktop/dialog_presenter.h"
#include "platform/desktop/status_message_queue.h"
#include "providers/message_options.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

class QObject;

namespace tovra {

class GlobalState;
class StateContainer;
struct DisplayScheme;

// The text of a failure for a log line (the one of providers/global_state.h).
QString errorText(std::exception_ptr error);

class PageFrame {
public:
    virtual ~PageFrame() = default;

    // A transient message; nothing before the window is mounted. A text the
    // client does not fix itself (a service's answer, an error) says what
    // happened in `kind`.
    virtual void showNotifier(const QString& text, platform::MessageKind kind = platform::MessageKind::byText) = 0;
    // True when confirmed, false when cancelled, none when dismissed.
    virtual QCoro::Task<std::optional<bool>> showMessage(QString text, MessageOptions options) = 0;
    // A dialog of the frame's own with these buttons: the value of the one
    // that closed it, none when dismissed. Fails when no window is mounted.
    virtual QCoro::Task<std::optional<QVariant>> showCommonDialog(platform::DialogRequest request) = 0;
    // Opens an http or https address with a host in the browser; anything
    // else fails with a clear message and nothing is opened.
    virtual QCoro::Task<void> openUrl(QString url) = 0;
    // openUrl, a failure logged and shown as a transient message.
    virtual QCoro::Task<void> openUrlReported(QString url) = 0;
    // The state container of the run (null until start-up creates it).
    virtual StateContainer* cells() const = 0;
    // The running client's version, and the digest the core must have.
    virtual QString appVersion() const = 0;
    virtual QString coreDigest() const = 0;
};

namespace frame {

// The run's frame, over the process-wide state: the one the run hands its
// page context.
PageFrame& runFrame();

// The frame of a page that was given none (a backend made outside any
// engine with a context): each request is logged as an error and does
// nothing (a message is dismissed; a dialog, and opening an address, fail);
// it has no cells and no version. Never the run's frame behind the page's
// back.
PageFrame& absentFrame();

// The theme builds: the scheme and the text scale of the current build of
// `source` (the run's process-wide state, handed by whoever owns the
// engine), and `listener` run after each build while `owner` lives.
const DisplayScheme& themeScheme(GlobalState& source);
double themeTextScale(GlobalState& source);
void addThemeListener(GlobalState& source, QObject* owner, std::function<void()> listener);

} // namespace frame
} // namespace tovra
