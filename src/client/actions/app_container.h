#pragma once
// The state container of the run, created once at start-up from the initial
// AppState and the loaded settings.

#include "models/app_state.h"
#include "models/config.h"
#include "providers/state_container.h"

#include <QList>

#include <memory>

namespace tovra {

// Overrides in this order: `extra` (tests hand in their services), the 22
// application-state cells, the 12 settings cells. The container keeps the
// settings saved for its whole life: every change of configProvider by value
// asks StoreAction for a debounced save.
std::unique_ptr<StateContainer> createStateContainer(const AppState& state, const Config& config,
                                                     QList<CellOverride> extra = {});

} // namespace tovra
