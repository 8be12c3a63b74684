#pragma once
// Starting, restarting and initialising the core.

#include "actions/action_cell.h"

namespace tovra {

class CoreAction : public ActionNotifier {};

const CellDef<CoreAction>& coreActionProvider();

} // namespace tovra
