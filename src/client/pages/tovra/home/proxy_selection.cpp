/*
 * Works out which group selections have to change so that a chosen node is really used, and which
 * node to carry over into global mode. The GLOBAL answer feeds the combined update map, where the
 * display group's own entry goes in first; the mode switch ranks its candidates separately, and
 * the phase filter turns part of a finished plan back into updates. Nothing is kept between calls,
 * and an absent result means there is nothing to select.
 */
#include "pages/tovra/home/proxy_selection.h"

#include "models/group_computations.h"
#include "pages/tovra/account/node_display.h"
#include "pages/tovra/home/home_page_logic.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tovra::pages::home {

namespace {

const QString globalGroupName = u"GLOBAL"_s;

bool lists(const QList<Proxy>& proxies, const QString& name)
{
    return std::any_of(proxies.begin(), proxies.end(), [&](const Proxy& p) { return p.name == name; });
}

std::optional<QString> nonEmpty(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The proxy really used behind `name` (itself when it names no group).
std::optional<QString> realProxyBehind(const std::optional<QString>& name, const QList<Group>& groups,
                                       const OrderedMap<QString, QString>& selectedMap)
{
    // An absent name stays absent, so this can follow a lookup that found nothing without a check
    // by the caller.
    if (!name)
        return std::nullopt;
    return nonEmpty(computeRealSelectedProxyState(*name, groups, selectedMap).proxyName);
}

} // namespace

std::optional<QString> globalSelectionForProxy(const QList<Group>& groups, const std::optional<Group>& displayGroup,
                                               const QList<Proxy>& proxies, const QString& name)
{
    const std::optional<Group> global = getGroup(groups, globalGroupName);
    // The dereferences of global below rely on this check turning away an absent group.
    if (!account::hasTovraDisplayProxy(global))
        return std::nullopt;
    // GLOBAL's real nodes, asked by name: its thousands of members are not
    // copied out to be searched.
    const auto globalShows = [&](const QString& wanted) {
        return std::any_of(global->all.begin(), global->all.end(),
                           [&](const Proxy& p) { return p.name == wanted && account::isTovraDisplayProxy(p); });
    };
    if (globalShows(name))
        return name;
    // With GLOBAL itself on display there is no group in between to route through.
    if (!displayGroup || displayGroup->name == globalGroupName)
        return std::nullopt;
    // If GLOBAL lists the group "Auto" but not "HK-1", and "Auto" holds "HK-1", the answer is
    // "Auto": GLOBAL points at the group, and the group's own entry picks the node.
    if (globalShows(displayGroup->name) && lists(proxies, name))
        return displayGroup->name;
    return std::nullopt;
}

ProxySelectionUpdates proxySelectionUpdates(const QList<Group>& groups, const std::optional<Group>& displayGroup,
                                            const QList<Proxy>& proxies, const QString& name)
{
    ProxySelectionUpdates updates;
    if (displayGroup && lists(proxies, name))
        updates.insert(displayGroup->name, name);
    if (getGroup(groups, globalGroupName))
        if (const auto global = globalSelectionForProxy(groups, displayGroup, proxies, name))
            updates.insert(globalGroupName, *global);
    return updates;
}

std::optional<QString> preferredGlobalProxyName(const QList<Group>& groups, const QList<Proxy>& candidates,
                                                const std::optional<QString>& selection,
                                                const OrderedMap<QString, QString>& selectedMap)
{
    if (candidates.isEmpty())
        return std::nullopt;
    // A blank or missing selection becomes absent here, so it cannot count as a name and
    // realProxyBehind skips it too.
    const std::optional<QString> first = nonEmpty(selection.value_or(QString()).trimmed());
    const std::optional<QString> second = realProxyBehind(first, groups, selectedMap);
    const std::optional<QString> third = nonEmpty(selectedMap.value(globalGroupName).trimmed());
    const std::optional<QString> fourth = realProxyBehind(third, groups, selectedMap);
    QList<QString> names;
    names.reserve(candidates.size());
    for (const Proxy& p : candidates)
        names.append(p.name);
    // The order of this list is the priority, each stored name coming before the proxy behind it.
    return firstAvailableModeSwitchProxyName(names, {first, second, third, fourth});
}

ProxySelectionUpdates selectionUpdatesForPhase(const ProxySelectionPlan& plan, ProxySelectionApplyPhase phase)
{
    ProxySelectionUpdates updates;
    for (const ProxySelectionApply& entry : plan)
        if (entry.phase == phase)
            updates.insert(entry.group, entry.proxy);
    return updates;
}

} // namespace tovra::pages::home
