/*
 * Turns model records into companions for writing and raw rows back into records for reading. The
 * from and into calls carry the listed columns; the functions here add only an order that the
 * caller supplies.
 */
#include "database/row_mapping.h"

namespace tovra {

// The columns' own fields move by their table's column list; only what the
// list cannot say is written here.

ProfilesCompanion toCompanion(const Profile& p, std::optional<qint64> order)
{
    ProfilesCompanion c = ProfilesCompanion::from(p);
    // A null argument keeps the order copied from the record, so it cannot clear one.
    if (order)
        c.order = order;
    return c;
}

Profile toProfile(const RawProfile& r)
{
    Profile p;
    r.into(p);
    return p;
}

RulesCompanion toCompanion(const Rule& rule) { return RulesCompanion::from(rule); }

Rule toRule(const RawRule& r, const std::optional<QString>& order)
{
    Rule rule;
    r.into(rule);
    // The rules table has no order column, so into cannot fill this; the link's key is assigned
    // even when it is null.
    rule.order = order;
    return rule;
}

ProfileRuleLinksCompanion toCompanion(const ProfileRuleLink& link, std::optional<QString> order)
{
    ProfileRuleLinksCompanion c = ProfileRuleLinksCompanion::from(link);
    if (order)
        c.order = order;
    return c;
}

ProfileRuleLink toLink(const RawProfileRuleLink& r)
{
    ProfileRuleLink link;
    r.into(link);
    return link;
}

ProxyGroupsCompanion toCompanion(const ProxyGroup& g, std::optional<QString> order)
{
    ProxyGroupsCompanion c = ProxyGroupsCompanion::from(g);
    if (order)
        c.order = order;
    return c;
}

ProxyGroup toProxyGroup(const RawProxyGroup& r)
{
    ProxyGroup g;
    r.into(g);
    return g;
}

ScriptsCompanion toCompanion(const Script& script) { return ScriptsCompanion::from(script); }

Script toScript(const RawScript& r)
{
    Script script;
    r.into(script);
    return script;
}

} // namespace tovra
