#pragma once
// The selections a mode change sends to the core, and when: every update goes
// out before the configuration update; a running proxy switched to global
// mode gets its "GLOBAL" choice once more afterwards, because the update can
// reset the core's choice in that group.
#include "common/ordered.h"
#include "enum/enum.h"

#include <QList>
#include <QString>

#include <optional>

namespace tovra {

enum class ProxySelectionApplyPhase { beforeConfigUpdate, afterConfigUpdate };
// "ProxySelectionApplyPhase." followed by the value's name.
QString toString(ProxySelectionApplyPhase phase);

struct ProxySelectionApply {
    QString group;
    QString proxy;
    ProxySelectionApplyPhase phase = ProxySelectionApplyPhase::beforeConfigUpdate;
    bool operator==(const ProxySelectionApply&) const = default;
};

// Group name -> proxy name, in the order they are to be sent.
using ProxySelectionUpdates = OrderedMap<QString, QString>;
using ProxySelectionPlan = QList<ProxySelectionApply>;

ProxySelectionPlan buildModeChangeProxySelectionPlan(bool started, Mode mode, const ProxySelectionUpdates& updates);

// The first candidate that, trimmed, is one of the available names (also
// trimmed); that trimmed name, or none.
std::optional<QString> firstAvailableModeSwitchProxyName(const QList<QString>& availableNames,
                                                         const QList<std::optional<QString>>& candidates);

} // namespace tovra
