#pragma once
// What the set-up before a connection needs to know about one profile: its
// last download (ms since the epoch), how it is overridden, and the rules,
// groups or script that apply; lists that do not apply are empty.
#include "common/record.h"
#include "enum/enum.h"
#include "models/patch_clash_config.h"
#include "models/proxy_group.h"
#include "models/rule.h"
#include "models/script.h"

#include <optional>

namespace tovra {

struct SetupState {
    using Self = SetupState;
    static constexpr std::string_view recordName = "SetupState";

    std::optional<qint64> profileId;
    std::optional<qint64> profileLastUpdateDate;
    OverwriteType overwriteType = OverwriteType::standard;
    QList<Rule> rules;
    QList<ProxyGroup> proxyGroups;
    QList<Rule> addedRules;
    std::optional<Script> script;
    bool overrideDns = false;
    Dns dns;

    bool operator==(const SetupState&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(profileId), TOVRA_FIELD(profileLastUpdateDate), TOVRA_FIELD(overwriteType),
                          TOVRA_FIELD(rules),     TOVRA_FIELD(proxyGroups),           TOVRA_FIELD(addedRules),
                          TOVRA_FIELD(script),    TOVRA_FIELD(overrideDns),           TOVRA_FIELD(dns)};
    }
};

} // namespace tovra
