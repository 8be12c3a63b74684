#pragma once
// Connecting, disconnecting and applying the current profile to the core.

#include "actions/action_cell.h"

namespace tovra {

class SetupAction : public ActionNotifier {};

const CellDef<SetupAction>& setupActionProvider();

} // namespace tovra
