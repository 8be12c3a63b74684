#include "actions/setup_action.h"

namespace tovra {

const CellDef<SetupAction>& setupActionProvider()
{
    static const CellDef<SetupAction> def = actionCell<SetupAction>("setupActionProvider");
    return def;
}

} // namespace tovra
