#pragma once
// The client's reduced view of one profile's configuration in the core's
// format: groups, rules, proxies, the names of the providers and sub-rule sets,
// and the type text of every proxy and group by name.
#include "common/record.h"
#include "models/proxy.h"
#include "models/proxy_group.h"
#include "models/rule.h"

#include <QList>
#include <QString>

namespace tovra {

struct ClashConfig {
    using Self = ClashConfig;
    static constexpr std::string_view recordName = "ClashConfig";

    QList<ProxyGroup> proxyGroups;
    QList<Rule> rules;
    QList<Proxy> proxies;
    QList<QString> proxyProviders;
    QList<QString> ruleProviders;
    QList<QString> subRules;
    OrderedMap<QString, QString> proxyTypeMap;

    bool operator==(const ClashConfig&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(proxyGroups).key("proxy-groups"),
                          TOVRA_FIELD(rules).reader(&genRules),
                          TOVRA_FIELD(proxies),
                          TOVRA_FIELD(proxyProviders).key("proxy-providers").reader(&genList),
                          TOVRA_FIELD(ruleProviders).key("rule-providers").reader(&genList),
                          TOVRA_FIELD(subRules).key("sub-rules").reader(&genList),
                          TOVRA_FIELD(proxyTypeMap)};
    }

    // Rule lines, each parsed with a fresh id; one bad line fails the reading.
    static QList<Rule> genRules(const Json& lines);
    // The keys of an object, in the object's order.
    static QList<QString> genList(const Json& object);
};

} // namespace tovra
