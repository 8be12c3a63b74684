#pragma once
// Operations of the client as a whole; the connection toggle, the run-time
// and traffic refresh and the update check join it with the connect road.

#include "actions/action_cell.h"

namespace tovra {

class CommonAction : public ActionNotifier {
public:
    // The next outbound mode in the cycle rule, global, direct, rule; nothing
    // else of the core overrides changes.
    void updateMode();
};

const CellDef<CommonAction>& commonActionProvider();

} // namespace tovra
