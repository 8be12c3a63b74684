#pragma once
// Result of the migration of version-0 data: the settings object in its
// current JSON form and the rows to store. The migration never fills
// `proxyGroups`.
#include "common/record.h"
#include "models/profile.h"
#include "models/profile_rule_link.h"
#include "models/proxy_group.h"
#include "models/rule.h"
#include "models/script.h"

#include <optional>

namespace tovra {

struct MigrationData {
    using Self = MigrationData;
    static constexpr std::string_view recordName = "MigrationData";

    std::optional<Json> configMap;
    QList<Rule> rules;
    QList<Script> scripts;
    QList<Profile> profiles;
    QList<ProfileRuleLink> links;
    QList<ProxyGroup> proxyGroups;

    bool operator==(const MigrationData&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(configMap), TOVRA_FIELD(rules), TOVRA_FIELD(scripts),
                          TOVRA_FIELD(profiles),  TOVRA_FIELD(links), TOVRA_FIELD(proxyGroups)};
    }
};

} // namespace tovra
