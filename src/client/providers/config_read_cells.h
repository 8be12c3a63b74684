#pragma once
// The two asynchronous derived cells: a profile's configuration as the core
// reads it back, and the inputs of one configuration set-up from the
// database. Each is loading, then data or an error; an input change starts a
// new computation and only the newest result is published.

#include "models/clash_config.h"
#include "models/setup_state.h"
#include "providers/async_cell.h"

#include <optional>

namespace tovra {

using ClashConfigCell = AsyncNotifierMixin<ClashConfig>;
using SetupStateCell = AsyncNotifierMixin<SetupState>;

// The runtime profile's YAML is read through "getConfigFromData"; without it
// held, an empty configuration and no request. Other profiles through
// "getConfig" of their file. An error or no answer of the core is the error.
const CellFamily<ClashConfigCell, qint64>& clashConfigProvider();

// Without an id: standard, empty lists, no script, and no database query. A
// failing query is the error.
const CellFamily<SetupStateCell, std::optional<qint64>>& setupStateProvider();

// Every proxy's name to its type, then every group's name to its group type
// (a group wins over a proxy of the same name).
OrderedMap<QString, QString> buildProxyTypeMap(const ClashConfig& config);

} // namespace tovra
