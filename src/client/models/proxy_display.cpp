/*
 * Works out which proxy choices belong to a mode change, without sending anything itself. One
 * function turns the given updates into an ordered list of steps, the other picks a usable proxy
 * name from a list of candidates. Both depend on their arguments alone.
 */
#include "models/proxy_display.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace tovra {

QString toString(ProxySelectionApplyPhase phase)
{
    switch (phase) {
    case ProxySelectionApplyPhase::beforeConfigUpdate:
        return u"ProxySelectionApplyPhase.beforeConfigUpdate"_s;
    case ProxySelectionApplyPhase::afterConfigUpdate:
        break;
    }
    return u"ProxySelectionApplyPhase.afterConfigUpdate"_s;
}

ProxySelectionPlan buildModeChangeProxySelectionPlan(bool started, Mode mode, const ProxySelectionUpdates& updates)
{
    ProxySelectionPlan plan;
    for (const QString& group : updates.keys())
        plan.append({group, updates.value(group), ProxySelectionApplyPhase::beforeConfigUpdate});
    // For a started client going global with the updates A: x and GLOBAL: y, the plan is A and
    // GLOBAL before the update, then GLOBAL: y again after it. A blank GLOBAL choice adds no
    // second step.
    if (started && mode == Mode::global) {
        const QString global = updates.value(u"GLOBAL"_s).trimmed();
        if (!global.isEmpty())
            plan.append({u"GLOBAL"_s, global, ProxySelectionApplyPhase::afterConfigUpdate});
    }
    return plan;
}

std::optional<QString> firstAvailableModeSwitchProxyName(const QList<QString>& availableNames,
                                                         const QList<std::optional<QString>>& candidates)
{
    QSet<QString> available;
    for (const QString& name : availableNames) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty())
            available.insert(trimmed);
    }
    if (available.isEmpty())
        return std::nullopt;
    // The order of the candidates decides, not that of the available names: with " B" and "A"
    // available, the candidates none, "C", "B " give "B".
    for (const std::optional<QString>& candidate : candidates) {
        if (!candidate)
            continue;
        const QString trimmed = candidate->trimmed();
        if (!trimmed.isEmpty() && available.contains(trimmed))
            return trimmed;
    }
    return std::nullopt;
}

} // namespace tovra
