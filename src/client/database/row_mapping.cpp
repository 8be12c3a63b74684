#include "database/row_mapping.h"

#include <chrono>

namespace tovra {

ProfilesCompanion toCompanion(const Profile& p, std::optional<qint64> order)
{
    ProfilesCompanion c;
    c.id = p.id;
    c.label = p.label;
    c.currentGroupName = p.currentGroupName;
    c.url = p.url;
    c.lastUpdateDate = p.lastUpdateDate;
    c.overwriteType = p.overwriteType;
    c.scriptId = p.scriptId;
    // Whole milliseconds, the remainder dropped.
    c.autoUpdateDurationMillis = qint64(std::chrono::duration_cast<std::chrono::milliseconds>(p.autoUpdateDuration).count());
    c.subscriptionInfo = p.subscriptionInfo;
    c.autoUpdate = p.autoUpdate;
    c.selectedMap = p.selectedMap;
    c.unfoldSet = p.unfoldSet;
    c.order = order ? order : p.order;
    return c;
}

Profile toProfile(const RawProfile& r)
{
    Profile p;
    p.id = r.id;
    p.label = r.label;
    p.currentGroupName = r.currentGroupName;
    p.url = r.url;
    p.lastUpdateDate = r.lastUpdateDate;
    p.autoUpdateDuration = std::chrono::milliseconds(r.autoUpdateDurationMillis);
    p.subscriptionInfo = r.subscriptionInfo;
    p.autoUpdate = r.autoUpdate;
    p.selectedMap = r.selectedMap;
    p.unfoldSet = r.unfoldSet;
    p.overwriteType = r.overwriteType;
    p.scriptId = r.scriptId;
    p.order = r.order;
    return p;
}

RulesCompanion toCompanion(const Rule& rule)
{
    RulesCompanion c;
    c.id = rule.id;
    c.ruleAction = rule.ruleAction;
    c.content = rule.content;
    c.ruleTarget = rule.ruleTarget;
    c.ruleProvider = rule.ruleProvider;
    c.subRule = rule.subRule;
    c.noResolve = rule.noResolve;
    c.src = rule.src;
    return c;
}

Rule toRule(const RawRule& r, const std::optional<QString>& order)
{
    Rule rule;
    rule.id = r.id;
    rule.ruleAction = r.ruleAction;
    rule.content = r.content;
    rule.ruleTarget = r.ruleTarget;
    rule.ruleProvider = r.ruleProvider;
    rule.subRule = r.subRule;
    rule.noResolve = r.noResolve;
    rule.src = r.src;
    rule.order = order;
    return rule;
}

ProfileRuleLinksCompanion toCompanion(const ProfileRuleLink& link, std::optional<QString> order)
{
    ProfileRuleLinksCompanion c;
    c.id = link.key();
    c.profileId = link.profileId;
    c.ruleId = link.ruleId;
    c.scene = link.scene;
    c.order = order ? order : link.order;
    return c;
}

ProfileRuleLink toLink(const RawProfileRuleLink& r)
{
    return ProfileRuleLink{r.profileId, r.ruleId, r.scene, r.order};
}

ProxyGroupsCompanion toCompanion(const ProxyGroup& g, std::optional<QString> order)
{
    ProxyGroupsCompanion c;
    c.id = g.id;
    c.profileId = g.profileId;
    c.name = g.name;
    c.type = enumQText(g.type);
    c.proxies = g.proxies;
    c.use = g.use;
    c.url = g.url;
    c.interval = g.interval;
    c.timeout = g.timeout;
    c.maxFailedTimes = g.maxFailedTimes;
    c.lazy = g.lazy;
    c.disableUDP = g.disableUDP;
    c.filter = g.filter;
    c.excludeFilter = g.excludeFilter;
    c.excludeType = g.excludeType;
    c.expectedStatus = g.expectedStatus;
    c.includeAll = g.includeAll;
    c.includeAllProxies = g.includeAllProxies;
    c.includeAllProviders = g.includeAllProviders;
    c.hidden = g.hidden;
    c.icon = g.icon;
    c.order = order ? order : g.order;
    return c;
}

ProxyGroup toProxyGroup(const RawProxyGroup& r)
{
    ProxyGroup g;
    g.id = r.id;
    g.profileId = r.profileId;
    g.name = r.name;
    g.type = parseGroupType(r.type);
    g.proxies = r.proxies;
    g.use = r.use;
    g.url = r.url;
    g.interval = r.interval;
    g.timeout = r.timeout;
    g.maxFailedTimes = r.maxFailedTimes;
    g.lazy = r.lazy;
    g.disableUDP = r.disableUDP;
    g.filter = r.filter;
    g.excludeFilter = r.excludeFilter;
    g.excludeType = r.excludeType;
    g.expectedStatus = r.expectedStatus;
    g.includeAll = r.includeAll;
    g.includeAllProxies = r.includeAllProxies;
    g.includeAllProviders = r.includeAllProviders;
    g.hidden = r.hidden;
    g.icon = r.icon;
    g.order = r.order;
    return g;
}

} // namespace tovra
