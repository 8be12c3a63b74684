#pragma once
// Cells computed from the application cells, the settings cells and the
// stored profiles. They hold nothing of their own: each is computed again
// when an input changes, publishes only a value that differs, and is dropped
// when nothing watches it. Where a cell needs only part of an input, it reads
// that part through a selecting cell, so that changes of other fields do not
// compute it again.

#include "models/delay_map.h"
#include "models/group.h"
#include "models/profile.h"
#include "models/selected_proxy_state.h"
#include "models/state_snapshots.h"
#include "models/update_params.h"
#include "models/vm.h"
#include "providers/color_scheme.h"
#include "providers/state_container.h"

#include <optional>

namespace tovra {

// The arguments of delayProvider.
struct DelayArgs {
    QString proxyName;
    std::optional<QString> testUrl;
    bool operator==(const DelayArgs&) const = default;
};
QString toString(const DelayArgs& args);

const ComputedCellDef<double>& contentWidthProvider();
const ComputedCellDef<double>& overlayTopOffsetProvider();
const ComputedCellDef<bool>& isStartProvider();
const ComputedCellDef<bool>& suspendProvider();
const ComputedCellDef<GroupsState>& currentGroupsStateProvider();
const ComputedCellDef<UpdateParams>& updateParamsProvider();
const ComputedCellDef<ProxyState>& proxyStateProvider();
const ComputedCellDef<TrayState>& trayStateProvider();
const ComputedCellDef<DashboardState>& dashboardStateProvider();
const CellFamily<ComputedCell<QString>, std::optional<QString>>& realTestUrlProvider();
const CellFamily<ComputedCell<std::optional<qint64>>, DelayArgs>& delayProvider();
const ComputedCellDef<OrderedMap<QString, QString>>& selectedMapProvider();
const ComputedCellDef<std::optional<Profile>>& currentProfileProvider();
const CellFamily<ComputedCell<std::optional<Profile>>, std::optional<qint64>>& profileProvider();
const CellFamily<ComputedCell<SelectedProxyState>, QString>& realSelectedProxyStateProvider();
const CellFamily<ComputedCell<std::optional<QString>>, QString>& proxyNameProvider();
const CellFamily<ComputedCell<std::optional<QString>>, QString>& selectedProxyNameProvider();
const ComputedCellDef<VM3<bool, qint64, bool>>& checkIpProvider();
const CellFamily<ComputedCell<ColorScheme>, Brightness>& genColorSchemeProvider();
const ComputedCellDef<VM3<bool, qint64, ProxiesSortType>>& needUpdateGroupsProvider();

// The groups as the current mode shows them (see currentGroupsStateProvider),
// with no current member anywhere.
QList<Group> groupsForMode(const QList<Group>& groups, Mode mode);

} // namespace tovra
