/*
 * Writes the current settings to the preferences store, at once or through a debounced call to the
 * same save.
 */
#include "actions/store_action.h"

#include "common/debouncer.h"
#include "preferences/preferences.h"
#include "providers/service_cells.h"
#include "providers/settings_cells.h"

#include <QPointer>

namespace tovra {

void StoreAction::savePreferencesDebounce()
{
    // The delayed callback captures this, so it must not save once the context object is gone.
    QPointer<QObject> alive(context());
    // Exit flushes a pending save by this same tag.
    debouncer().call(FunctionTag::savePreferences, [this, alive] {
        if (alive)
            savePreferences();
    });
}

bool StoreAction::savePreferences()
{
    const Config config = container().read(configProvider());
    return container().read(preferencesProvider())->saveConfig(config);
}

const CellDef<StoreAction>& storeActionProvider()
{
    // Built on the first call, then shared by later ones.
    static const CellDef<StoreAction> def = actionCell<StoreAction>("storeActionProvider");
    return def;
}

} // namespace tovra
