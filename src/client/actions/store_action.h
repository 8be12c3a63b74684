#pragma once
// Saves the settings to the preferences store, debounced.

#include "actions/action_cell.h"

namespace tovra {

class StoreAction : public ActionNotifier {
public:
    // Returns at once; 600 ms after the last call the then current settings
    // (configProvider) are written under "config". A store that did not open
    // makes the save answer false; nothing else happens.
    void savePreferencesDebounce();
    // The write itself; false when the store did not take it.
    bool savePreferences();
};

const CellDef<StoreAction>& storeActionProvider();

} // namespace tovra
