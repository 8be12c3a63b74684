#pragma once
// Operations of the client as a whole: the outbound-mode cycle, and on the
// connect road the start toggle and the run-time and traffic refresh that the
// run-time timer calls.

#include "actions/action_cell.h"
#include "common/json.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace tovra {

class CommonAction : public ActionNotifier {
public:
    // The next outbound mode in the cycle rule, global, direct, rule; nothing
    // else of the core overrides changes.
    void updateMode();
    // Connects when stopped, disconnects when started; does not wait.
    void updateStart();
    // Milliseconds since the proxy's start, or none when it is stopped.
    void updateRunTime();
    // Adds the core's current traffic to the history, then replaces the
    // total; completes after both answers.
    QCoro::Task<void> updateTraffic();
    // updateTraffic that nobody awaits; a failure is logged.
    void startUpdateTraffic();

    // Asks the service for a newer client and shows what it gives; no record
    // shows nothing.
    QCoro::Task<void> autoCheckUpdate();
    // Shows the update prompt for the record and completes when it has been
    // answered (a forced prompt comes back after the download button, so it
    // completes only when the object goes). Without a record, a user's check
    // shows that the client is up to date.
    QCoro::Task<void> checkUpdateResultHandle(std::optional<Json> record, bool isUser = false);

    // Where autoCheckUpdate gets its record: the gateway's update check for
    // the running version unless set.
    std::function<QCoro::Task<std::optional<Json>>()> updateCheck;
    // How long a confirmed forced prompt stays away.
    std::chrono::milliseconds forcedPromptReopen{1000};
};

const CellDef<CommonAction>& commonActionProvider();

} // namespace tovra
