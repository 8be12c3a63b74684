#pragma once
// Operations of the client as a whole: the outbound-mode cycle, and on the
// connect road the start toggle and the run-time and traffic refresh that the
// run-time timer calls.

#include "actions/action_cell.h"

#include <qcoro/qcorotask.h>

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
};

const CellDef<CommonAction>& commonActionProvider();

} // namespace tovra
