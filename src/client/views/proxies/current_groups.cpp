/*
 * Reads the groups cell once through the global state, without subscribing to it.
 */
#include "views/proxies/current_groups.h"

#include "providers/app_state_cells.h"
#include "providers/global_state.h"

namespace tovra {

QList<Group> getGroups()
{
    StateContainer* cells = globalState().container();
    return cells ? cells->read(groupsProvider()) : QList<Group>{};
}

} // namespace tovra
