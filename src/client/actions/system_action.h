#pragma once
// The window, the tray, the local address and leaving the client.
//
// Leaving happens once: the first handleExit arms a watchdog thread that ends
// the process 3 s later whatever the UI thread is doing, then stops the
// system proxy and removes the tray icon side by side, closes the window,
// destroys the core link, logs "exit" and the time the path took since the
// first call, and ends the process with code 0. Each step's time is logged
// as it ends, and, when the system asked the process to end, how long that
// request waited before the path began. Every later call (the tray's
// exit entry, the window's own close event, the view's disposal) waits for
// that one. The tray, window and system proxy may each be absent; their
// steps are then skipped.

#include "actions/action_cell.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace tovra {

class WakeList;
namespace platform {
class ExitWatchdog;
}

class SystemAction : public ActionNotifier {
public:
    SystemAction();
    ~SystemAction() override;

    // Hands the current tray state to the tray, without waiting.
    void updateTray();
    // The orderly end of the process, forced 3 s after the first call.
    QCoro::Task<void> handleExit();
    // Closing the window: nothing while BackBlock is set; with minimizeOnExit
    // the settings are saved and the window hides to the tray; otherwise
    // handleExit. A close while leaving waits for the exit.
    QCoro::Task<void> handleBackOrExit();
    // Each flips one switch, every other field kept.
    void updateAutoLaunch();
    void updateSystemProxy();
    void updateTun();
    // Hides a visible window (also when it gives no answer), shows a hidden
    // one.
    QCoro::Task<void> updateVisible();
    // LocalIp none, then 300 ms later the local address ("" for none).
    QCoro::Task<void> updateLocalIp();

    bool exiting() const { return exiting_; }

private:
    QCoro::Task<void> runExitSteps();

    bool exiting_ = false;
    bool exited_ = false;
    std::unique_ptr<WakeList> exitDone_;
    std::unique_ptr<platform::ExitWatchdog> watchdog_;
};

const CellDef<SystemAction>& systemActionProvider();

} // namespace tovra
