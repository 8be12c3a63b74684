#pragma once
// Proxy groups, proxy choices and delay tests.

#include "actions/action_cell.h"

namespace tovra {

class ProxiesAction : public ActionNotifier {};

const CellDef<ProxiesAction>& proxiesActionProvider();

} // namespace tovra
