#pragma once
// Adding, updating and removing profiles.

#include "actions/action_cell.h"

namespace tovra {

class ProfilesAction : public ActionNotifier {};

const CellDef<ProfilesAction>& profilesActionProvider();

} // namespace tovra
