#include "actions/core_action.h"

namespace tovra {

const CellDef<CoreAction>& coreActionProvider()
{
    static const CellDef<CoreAction> def = actionCell<CoreAction>("coreActionProvider");
    return def;
}

} // namespace tovra
