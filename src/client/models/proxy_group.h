/*
 * Holds one proxy group as a plain record and lists in fields() how its members are read and
 * written. Most settings are optional, so one that was never given stays distinct from one given
 * as false, zero or empty text. Name and type must be present, while a missing id is filled in
 * through freshId().
 */
#pragma once
// One proxy group in the form of the core's configuration. The client's own
// keys (profileId, id, order) are camel case, the core's keys kebab case.
#include "common/record.h"
#include "enum/enum.h"

#include <QList>
#include <QString>

#include <optional>

namespace tovra {

struct ProxyGroup {
    using Self = ProxyGroup;
    static constexpr std::string_view recordName = "ProxyGroup";

    std::optional<qint64> profileId;
    // Stays 0 in a group built in code until someone sets it; freshId() is hooked up for reading
    // only.
    qint64 id = 0;
    QString name;
    // The default matters only for groups built in code, since reading requires the type.
    GroupType type = GroupType::Selector;
    // An unset list and an empty one are different values, and the comparison below tells them
    // apart.
    std::optional<QList<QString>> proxies;
    std::optional<QList<QString>> use;
    std::optional<qint64> interval;
    std::optional<bool> lazy;
    std::optional<bool> disableUDP;
    std::optional<QString> url;
    std::optional<qint64> timeout;
    std::optional<qint64> maxFailedTimes;
    std::optional<QString> filter;
    std::optional<QString> excludeFilter;
    std::optional<QString> excludeType;
    std::optional<QString> expectedStatus;
    std::optional<bool> includeAll;
    std::optional<bool> includeAllProxies;
    std::optional<bool> includeAllProviders;
    std::optional<bool> hidden;
    std::optional<QString> icon;
    std::optional<QString> order;

    // The id takes part, so two readings of the same record without an id do not compare equal.
    bool operator==(const ProxyGroup&) const = default;
    static constexpr auto fields()
    {
        // A member added above needs an entry here too, with key() if the core spells it in kebab
        // case. The comparison picks up new members by itself.
        return std::tuple{TOVRA_FIELD(profileId),
                          TOVRA_FIELD(id).missing(&freshId),
                          TOVRA_FIELD(name).required(),
                          TOVRA_FIELD(type).required(),
                          TOVRA_FIELD(proxies),
                          TOVRA_FIELD(use),
                          TOVRA_FIELD(interval),
                          TOVRA_FIELD(lazy),
                          TOVRA_FIELD(disableUDP).key("disable-udp"),
                          TOVRA_FIELD(url),
                          TOVRA_FIELD(timeout),
                          TOVRA_FIELD(maxFailedTimes).key("max-failed-times"),
                          TOVRA_FIELD(filter),
                          TOVRA_FIELD(excludeFilter).key("exclude-filter"),
                          TOVRA_FIELD(excludeType).key("exclude-type"),
                          TOVRA_FIELD(expectedStatus).key("expected-status"),
                          TOVRA_FIELD(includeAll).key("include-all"),
                          TOVRA_FIELD(includeAllProxies).key("include-all-proxies"),
                          TOVRA_FIELD(includeAllProviders).key("include-all-providers"),
                          TOVRA_FIELD(hidden),
                          TOVRA_FIELD(icon),
                          TOVRA_FIELD(order)};
    }

    // A group read without an id gets a new one at every reading.
    static qint64 freshId();
};

} // namespace tovra
