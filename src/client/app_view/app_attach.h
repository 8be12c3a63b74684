#pragma once
// `attach`: the once-only work after the first frame of the application
// view, in this order ("started" is not awaited, "awaited" is):
//
//   started  the tray update, the first automatic profile update, the update
//            check, the autostart entry
//   awaited  showing the window
//   started  the helper-service check
//   awaited  the preferences check (a store that did not open ends the run)
//   awaited  connecting the core; only when it connected, initialising it
//            and then the proxy status. From the connect to the end of the
//            initialisation the core is sent no configuration (one issued
//            meanwhile, the shell's restored profile, waits for it)
//   then     Init := true, and, started, the permissions check.
//
// A failing step does not end the attach: it is logged in the form guarded
// execution uses ("<title> ===> <error>, <stack>") and the later steps still
// run. The attached flag is set (so the log records from then on) before
// those failures are logged, and Init and the attached flag are set in every
// case: otherwise the connect button would do nothing for the whole run and
// the log would stay empty. The attach ends with the log line
// "tovra.startup ...".
//
// Each step is a hook, possibly absent (its step is skipped): the real ones
// come from attachHooksFor(), tests hand in recording fakes.

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace tovra {

enum class WindowsHelperServiceStatus; // enum/enum.h
class GlobalState;
class StateContainer;

struct AttachHooks {
    using Step = std::function<QCoro::Task<void>()>;

    std::function<void()> installErrorHook;
    std::function<void()> updateTray;
    Step autoUpdateProfiles;
    Step autoCheckUpdate;
    Step updateAutoLaunch;
    Step showWindow;
    Step preflightHelperService;
    Step handleFailedPreference;
    // Holds configurations back until the copy it gives is dropped.
    std::function<std::shared_ptr<void>()> holdConfiguration;
    std::function<QCoro::Task<bool>()> connectCore;
    Step initCore;
    Step initStatus;
    std::function<void()> markInit;
    Step checkPermissions;
};

// Runs the hooks once per state object: a later call after the first has
// finished does nothing.
QCoro::Task<void> attach(GlobalState& state, AttachHooks hooks);

// The real steps over the container's actions; the window is the desktop
// objects' window (its step is skipped while there is none). The error hook
// needs the caller's QML engine and is left empty.
AttachHooks attachHooksFor(StateContainer& cells);

// Returns when the preferences store opened; otherwise asks whether to clear
// the damaged cache, deletes "shared_preferences.json" when confirmed, and
// ends the client either way.
QCoro::Task<void> handleFailedPreference(StateContainer* cells);

// The warning of the helper-service check at start-up, none when the service
// runs.
QString helperServiceNotReadyText(const QString& statusName);

// The helper-service check at start-up: `check` (the helper service's own
// when empty) within 2 s; a status other than running, a failure or the time
// running out is logged as a warning. Never fails. Started, not awaited, by
// the attach: a warning is recorded only when the check ends after it.
using HelperServiceCheck = std::function<QCoro::Task<WindowsHelperServiceStatus>()>;
QCoro::Task<void> preflightWindowsHelperService(HelperServiceCheck check = {});

} // namespace tovra
