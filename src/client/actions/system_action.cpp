#include "actions/system_action.h"

namespace tovra {

const CellDef<SystemAction>& systemActionProvider()
{
    static const CellDef<SystemAction> def = actionCell<SystemAction>("systemActionProvider");
    return def;
}

} // namespace tovra
