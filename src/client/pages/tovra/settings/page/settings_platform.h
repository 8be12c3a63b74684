#pragma once
// What the settings page and its panes reach outside the state cells: the
// transient message and the message dialog, the clipboard, the browser, the
// autostart entry, the LAN address, the debounced re-application of the
// current profile, and the helper service with the diagnostics' sources. The
// run hands the page one on its own layers (liveSettingsPlatform); tests hand
// it one of their own.
#include "enum/enum.h"
#include "platform/desktop/status_message_queue.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace tovra {
class PageFrame;
class StateContainer;
struct WindowsHelperServiceActionResult;
} // namespace tovra

namespace tovra::pages::settings {} // namespace tovra::pages::settings

namespace tovra::pages::settings {

class WindowsDiagnosticsSources;

// The four maintenance actions on the helper service.
enum class HelperServiceAction { start, repair, reinstall, stop };

class SettingsPlatform {
public:
    virtual ~SettingsPlatform() = default;

    // False while the run has no cells (a shell shown without the run, as
    // some tests do): the page then shows its defaults and stores nothing.
    virtual bool attached() { return true; }
    // The cells the page reads and writes (settings, patch, rules); only
    // while attached.
    virtual StateContainer& cells() = 0;
    virtual void notify(const QString& text, platform::MessageKind kind = platform::MessageKind::byText) = 0;
    virtual void showMessage(const QString& title, const QString& body) = 0;
    virtual void copyText(const QString& text) = 0;
    // Only called with an http or https address that has a host.
    virtual void openUrl(const QString& url) = 0;
    // The system's autostart entry set to `enabled`: false, or a failure,
    // when it was not (no autostart service counts as a failure).
    virtual QCoro::Task<bool> setAutoLaunch(bool enabled) = 0;
    virtual QCoro::Task<QString> localIpAddress() = 0;
    // The current profile applied again 600 ms after the last call.
    virtual void applyProfileDebounce() = 0;
    // The helper service: false when there is no service control.
    virtual bool hasServiceControl() = 0;
    virtual QCoro::Task<WindowsHelperServiceActionResult> runServiceAction(HelperServiceAction action) = 0;
    virtual std::shared_ptr<WindowsDiagnosticsSources> diagnosticsSources() = 0;
};

// How the run sets the system's autostart entry (the platform layer lies
// outside the pages' reach); without it autostart fails.
void setLiveAutoLaunch(std::function<bool(bool)> update);

// The run's platform: the cells, notifier and dialogs of the page's frame
// (which must outlive it), the clipboard, browser, autostart, helper control
// and diagnostics sources.
std::shared_ptr<SettingsPlatform> liveSettingsPlatform(PageFrame& frame);

} // namespace tovra::pages::settings
