#include "actions/profiles_action.h"

namespace tovra {

const CellDef<ProfilesAction>& profilesActionProvider()
{
    static const CellDef<ProfilesAction> def = actionCell<ProfilesAction>("profilesActionProvider");
    return def;
}

} // namespace tovra
