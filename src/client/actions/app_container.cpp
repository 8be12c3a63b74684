#include "actions/app_container.h"

#include "actions/store_action.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"

namespace tovra {

std::unique_ptr<StateContainer> createStateContainer(const AppState& state, const Config& config,
                                                     QList<CellOverride> extra)
{
    QList<CellOverride> overrides = std::move(extra);
    overrides.append(buildAppStateOverrides(state));
    overrides.append(buildConfigOverrides(config));
    auto container = std::make_unique<StateContainer>(std::move(overrides));
    StateContainer* c = container.get();
    // The listener keeps configProvider, and with it every section cell,
    // alive as long as the container.
    c->listen(configProvider(), c,
              [c](const Config&, const Config&) { c->notifier(storeActionProvider()).savePreferencesDebounce(); });
    return container;
}

} // namespace tovra
