#pragma once
// Input of the background build of the configuration sent to the core.
#include "common/record.h"
#include "models/patch_clash_config.h"
#include "models/proxy_group.h"
#include "models/rule.h"

namespace tovra {

struct MakeRealProfileState {
    using Self = MakeRealProfileState;
    static constexpr std::string_view recordName = "MakeRealProfileState";

    QString profilesPath;
    qint64 profileId = 0;
    Json rawConfig = Json::object(); // the configuration as the core read it back
    PatchClashConfig realPatchConfig;
    bool overrideDns = false;
    bool appendSystemDns = false;
    QList<ProxyGroup> proxyGroups;
    QList<Rule> rules;
    QList<Rule> addedRules;
    QString defaultUA;

    bool operator==(const MakeRealProfileState&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(profilesPath),    TOVRA_FIELD(profileId),   TOVRA_FIELD(rawConfig),
                          TOVRA_FIELD(realPatchConfig), TOVRA_FIELD(overrideDns), TOVRA_FIELD(appendSystemDns),
                          TOVRA_FIELD(proxyGroups),     TOVRA_FIELD(rules),       TOVRA_FIELD(addedRules),
                          TOVRA_FIELD(defaultUA)};
    }
};

} // namespace tovra
