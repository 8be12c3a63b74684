#include "actions/proxies_action.h"

namespace tovra {

const CellDef<ProxiesAction>& proxiesActionProvider()
{
    static const CellDef<ProxiesAction> def = actionCell<ProxiesAction>("proxiesActionProvider");
    return def;
}

} // namespace tovra
