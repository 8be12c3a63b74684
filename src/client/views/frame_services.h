#pragma once
// What a page asks of the frame it is shown in and of the run, without
// reaching the process-wide state object: a transient message, a modal
// message, an address opened in the browser, the state cells, and the few
// values start-up resolved once. The pages include this header, never
// providers/global_state.h (the floors refuse that include under pages/).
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

namespace frame {

// A transient message; nothing before the window is mounted.
void showNotifier(const QString& text);
// True when confirmed, false when cancelled, none when dismissed.
QCoro::Task<std::optional<bool>> showMessage(QString text, MessageOptions options = {});
// Opens an http or https address with a host in the browser; anything else
// fails with a clear message and nothing is opened.
QCoro::Task<void> openUrl(QString url);
// openUrl, a failure logged and shown as a transient message.
QCoro::Task<void> openUrlReported(QString url);

// The state container of the run (null until start-up creates it).
StateContainer* cells();
// The running client's version, and the digest the core must have.
QString appVersion();
QString coreDigest();

// The theme builds: the state whose builds a theme follows, the scheme of
// its current build, and `listener` run after each build while `owner` lives.
GlobalState& themeSource();
const DisplayScheme& themeScheme(GlobalState& source);
void addThemeListener(GlobalState& source, QObject* owner, std::function<void()> listener);

} // namespace frame
} // namespace tovra
