#pragma once
// Between the model records and the tables' rows. Every companion built here
// states every column of its table.
#include "database/profile_rule_links_table.h"
#include "database/profiles_table.h"
#include "database/proxy_groups_table.h"
#include "database/rules_table.h"
#include "database/scripts_table.h"
#include "models/profile.h"
#include "models/profile_rule_link.h"
#include "models/proxy_group.h"
#include "models/rule.h"
#include "models/script.h"

namespace tovra {

// An order given here replaces the record's own.
ProfilesCompanion toCompanion(const Profile& profile, std::optional<qint64> order = std::nullopt);
Profile toProfile(const RawProfile& row);

RulesCompanion toCompanion(const Rule& rule);
// The rule's order comes from the link the query joined.
Rule toRule(const RawRule& row, const std::optional<QString>& order);

ProfileRuleLinksCompanion toCompanion(const ProfileRuleLink& link, std::optional<QString> order = std::nullopt);
ProfileRuleLink toLink(const RawProfileRuleLink& row);

ProxyGroupsCompanion toCompanion(const ProxyGroup& group, std::optional<QString> order);
// Fails when the stored type is not a group type.
ProxyGroup toProxyGroup(const RawProxyGroup& row);

ScriptsCompanion toCompanion(const Script& script);
Script toScript(const RawScript& row);

} // namespace tovra
