#pragma once
// The window, the tray, the local address and leaving the client.

#include "actions/action_cell.h"

namespace tovra {

class SystemAction : public ActionNotifier {};

const CellDef<SystemAction>& systemActionProvider();

} // namespace tovra
