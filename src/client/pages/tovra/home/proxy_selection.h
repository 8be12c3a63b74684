#pragma once
// Which selections keep the user on the node they use, in the display group
// and in "GLOBAL" (through which the core routes everything in global mode).
// Pure functions of their arguments; the node choice of the picker and the
// mode change both use them.
#include "models/group.h"
#include "models/proxy.h"
#include "models/proxy_display.h"

#include <QList>
#include <QString>

#include <optional>

namespace tovra::pages::home {

// What "GLOBAL" must select so that `name` is used: the name itself when
// GLOBAL lists it, else the display group when GLOBAL lists that group and
// the group lists the name; none otherwise (and none when the display group
// is GLOBAL itself and does not list the name).
std::optional<QString> globalSelectionForProxy(const QList<Group>& groups, const std::optional<Group>& displayGroup,
                                               const QList<Proxy>& displayProxies, const QString& name);

// The display group's entry (when it lists the name) first, then GLOBAL's.
ProxySelectionUpdates proxySelectionUpdates(const QList<Group>& groups, const std::optional<Group>& displayGroup,
                                            const QList<Proxy>& displayProxies, const QString& name);

// The node to keep when switching to global: the selection handed in, the
// proxy really used behind it, GLOBAL's stored choice and the proxy behind
// that, the first of them that is one of the candidates.
std::optional<QString> preferredGlobalProxyName(const QList<Group>& groups, const QList<Proxy>& candidates,
                                                const std::optional<QString>& selection,
                                                const OrderedMap<QString, QString>& selectedMap);

// The plan's entries of one phase, in plan order (a later entry for the same
// group replaces the earlier value).
ProxySelectionUpdates selectionUpdatesForPhase(const ProxySelectionPlan& plan, ProxySelectionApplyPhase phase);

} // namespace tovra::pages::home
