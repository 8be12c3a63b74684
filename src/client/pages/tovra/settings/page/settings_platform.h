#pragma once
// What the settings page and its panes reach besides reading the state cells:
// the changes of settings and rules they ask for (SettingsControl), the
// transient message and the message dialog, the clipboard, the browser, the
// autostart entry, the LAN address, and the helper service with the
// diagnostics' sources. The run hands the page one over its context
// (liveSettingsPlatform); tests hand it one of their own.
#include "pages/tovra/account/settings_control.h"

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

namespace tovra::pages::settings {

class WindowsDiagnosticsSources;

// The four maintenance actions on the helper service.
enum class HelperServiceAction { start, repair, reinstall, stop };

class SettingsPlatform : public account::SettingsControl {
public:
    // False while the run has no cells (a shell shown without the run, as
    // some tests do): the page then shows its defaults and stores nothing.
    virtual bool attached() { return true; }
    // The cells the page reads (settings, patch, rules); only while
    // attached. Their changes are the operations of SettingsControl.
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
    // The helper service: false when there is no service control.
    virtual bool hasServiceControl() = 0;
    virtual QCoro::Task<WindowsHelperServiceActionResult> runServiceAction(HelperServiceAction action) = 0;
    // The machine the diagnostics read when it is not this one (a test's);
    // none, and they read this machine through the page's frame.
    virtual std::shared_ptr<WindowsDiagnosticsSources> diagnosticsSources() { return nullptr; }
};

// How the run sets the system's autostart entry (the platform layer lies
// outside the pages' reach); without it autostart fails.
void setLiveAutoLaunch(std::function<bool(bool)> update);

// The run's platform: the cells, notifier and dialogs of the page's frame and
// the settings operations of its context (both must outlive it; without
// operations a change is refused with a logged error), the clipboard,
// browser, autostart, helper control and diagnostics sources.
std::shared_ptr<SettingsPlatform> liveSettingsPlatform(PageFrame& frame, account::SettingsControl* control);

} // namespace tovra::pages::settings
