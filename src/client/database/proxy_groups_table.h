#pragma once
// Table proxy_groups: the custom proxy groups of profiles. NULL stands for a
// setting the group does not give; the type is the group type's text.
#include "database/table.h"

namespace tovra {

struct RawProxyGroup {
    using Self = RawProxyGroup;
    static constexpr std::string_view recordName = "RawProxyGroup";
    qint64 id = 0;
    std::optional<qint64> profileId;
    QString name;
    QString type;
    std::optional<QList<QString>> proxies;
    std::optional<QList<QString>> use;
    std::optional<QString> url;
    std::optional<qint64> interval;
    std::optional<qint64> timeout;
    std::optional<qint64> maxFailedTimes;
    std::optional<bool> lazy;
    std::optional<bool> disableUDP;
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
    bool operator==(const RawProxyGroup&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(id),           TOVRA_FIELD(profileId),         TOVRA_FIELD(name),
                          TOVRA_FIELD(type),         TOVRA_FIELD(proxies),           TOVRA_FIELD(use),
                          TOVRA_FIELD(url),          TOVRA_FIELD(interval),          TOVRA_FIELD(timeout),
                          TOVRA_FIELD(maxFailedTimes), TOVRA_FIELD(lazy),            TOVRA_FIELD(disableUDP),
                          TOVRA_FIELD(filter),       TOVRA_FIELD(excludeFilter),     TOVRA_FIELD(excludeType),
                          TOVRA_FIELD(expectedStatus), TOVRA_FIELD(includeAll),      TOVRA_FIELD(includeAllProxies),
                          TOVRA_FIELD(includeAllProviders), TOVRA_FIELD(hidden),     TOVRA_FIELD(icon),
                          TOVRA_FIELD(order)};
    }
    static const std::vector<ColumnInfo>& columnInfos();
};

struct ProxyGroupsCompanion {
    using Self = ProxyGroupsCompanion;
    using Row = RawProxyGroup;
    static constexpr std::string_view recordName = "ProxyGroupsCompanion";
    Value<qint64> id;
    Value<std::optional<qint64>> profileId;
    Value<QString> name;
    Value<QString> type;
    Value<std::optional<QList<QString>>> proxies;
    Value<std::optional<QList<QString>>> use;
    Value<std::optional<QString>> url;
    Value<std::optional<qint64>> interval;
    Value<std::optional<qint64>> timeout;
    Value<std::optional<qint64>> maxFailedTimes;
    Value<std::optional<bool>> lazy;
    Value<std::optional<bool>> disableUDP;
    Value<std::optional<QString>> filter;
    Value<std::optional<QString>> excludeFilter;
    Value<std::optional<QString>> excludeType;
    Value<std::optional<QString>> expectedStatus;
    Value<std::optional<bool>> includeAll;
    Value<std::optional<bool>> includeAllProxies;
    Value<std::optional<bool>> includeAllProviders;
    Value<std::optional<bool>> hidden;
    Value<std::optional<QString>> icon;
    Value<std::optional<QString>> order;
    bool operator==(const ProxyGroupsCompanion&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(id),           TOVRA_FIELD(profileId),         TOVRA_FIELD(name),
                          TOVRA_FIELD(type),         TOVRA_FIELD(proxies),           TOVRA_FIELD(use),
                          TOVRA_FIELD(url),          TOVRA_FIELD(interval),          TOVRA_FIELD(timeout),
                          TOVRA_FIELD(maxFailedTimes), TOVRA_FIELD(lazy),            TOVRA_FIELD(disableUDP),
                          TOVRA_FIELD(filter),       TOVRA_FIELD(excludeFilter),     TOVRA_FIELD(excludeType),
                          TOVRA_FIELD(expectedStatus), TOVRA_FIELD(includeAll),      TOVRA_FIELD(includeAllProxies),
                          TOVRA_FIELD(includeAllProviders), TOVRA_FIELD(hidden),     TOVRA_FIELD(icon),
                          TOVRA_FIELD(order)};
    }
};

class ProxyGroupsTable : public Table<ProxyGroupsTable, RawProxyGroup, ProxyGroupsCompanion> {
public:
    ProxyGroupsTable()
        : Table(QStringLiteral("proxy_groups"), QStringLiteral("id"))
    {
    }
};

} // namespace tovra
