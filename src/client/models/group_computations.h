#pragma once
// Pure functions over the proxy groups the core reports: which proxy a chain
// of selections really ends at, its delay, and the groups sorted for display.
// They read only their arguments and may run on any thread.
#include "enum/enum.h"
#include "models/delay.h"
#include "models/delay_map.h"
#include "models/group.h"
#include "models/selected_proxy_state.h"

#include <QList>
#include <QString>

namespace tovra {

// Follows the selection from group to group. A chain that comes back to a
// group it already passed (a cycle in a downloaded profile) stops there.
SelectedProxyState getRealSelectedProxyState(SelectedProxyState state, const QList<Group>& groups,
                                             const OrderedMap<QString, QString>& selectedMap);

SelectedProxyState computeRealSelectedProxyState(const QString& proxyName, const QList<Group>& groups,
                                                 const OrderedMap<QString, QString>& selectedMap);

// The delay of the proxy really used behind proxyName, at the test URL of the
// innermost group on the way, else at testUrl; 0 when none is known.
DelayState computeProxyDelayState(const DelayMap& delayMap, const QList<Group>& groups, const QString& proxyName,
                                  const OrderedMap<QString, QString>& selectedMap, const QString& testUrl);

// Every group with its proxies in display order.
QList<Group> computeSort(const QString& defaultTestUrl, const DelayMap& delayMap, const QList<Group>& groups,
                         const OrderedMap<QString, QString>& selectedMap, ProxiesSortType sortType);

} // namespace tovra
