// The stored layout of every table: column names, order, SQL types,
// nullability, defaults and constraints. A file written by one build must
// read in any other, so these change only with a schema upgrade.
#include "database/profile_rule_links_table.h"
#include "database/profiles_table.h"
#include "database/proxy_groups_table.h"
#include "database/rules_table.h"
#include "database/scripts_table.h"

namespace tovra {

using namespace Qt::StringLiterals;

namespace {
// Both clauses make SQLite delete the rows that point at a deleted parent, provided foreign key
// enforcement is on for the connection. The lists below copy these strings on their first call, so
// no static initializer that runs before this file's own may ask for a list.
const QString kReferencesProfiles = u"REFERENCES profiles (id) ON DELETE CASCADE"_s;
const QString kReferencesRules = u"REFERENCES rules (id) ON DELETE CASCADE"_s;
} // namespace

// The two flags after the names say whether the column takes NULL and whether an insert must give
// it. The id has neither, which suits an INTEGER key that SQLite fills in by itself.
const std::vector<ColumnInfo>& RawProfile::columnInfos()
{
    // The entries must stand in the same order as the record's fields, because toColumns and
    // mapRow pair the two by index: with label and url swapped here, each value would be written
    // under the other's column. The list is built once, on the first call, and the reference stays
    // good afterwards.
    static const std::vector<ColumnInfo> columns{
        integerColumn(u"id"_s, u"id"_s, false, false),
        textColumn(u"label"_s, u"label"_s, false, true),
        textColumn(u"current_group_name"_s, u"currentGroupName"_s, true, false),
        textColumn(u"url"_s, u"url"_s, false, true),
        integerColumn(u"last_update_date"_s, u"lastUpdateDate"_s, true, false),
        converted(textColumn(u"overwrite_type"_s, u"overwriteType"_s, false, true)),
        integerColumn(u"script_id"_s, u"scriptId"_s, true, false),
        integerColumn(u"auto_update_duration_millis"_s, u"autoUpdateDurationMillis"_s, false, true),
        converted(textColumn(u"subscription_info"_s, u"subscriptionInfo"_s, true, false)),
        boolColumn(u"auto_update"_s, u"autoUpdate"_s, false, true),
        converted(textColumn(u"selected_map"_s, u"selectedMap"_s, false, true)),
        converted(textColumn(u"unfold_set"_s, u"unfoldSet"_s, false, true)),
        integerColumn(u"order"_s, u"order"_s, true, false),
    };
    return columns;
}

// integrityFailures passes over converted columns, so an insert without rule_action is stopped by
// the table's NOT NULL and not by that check. no_resolve and src take no NULL but may be left out,
// since their default of 0 fills them.
const std::vector<ColumnInfo>& RawRule::columnInfos()
{
    static const std::vector<ColumnInfo> columns{
        integerColumn(u"id"_s, u"id"_s, false, false),
        converted(textColumn(u"rule_action"_s, u"ruleAction"_s, false, true)),
        textColumn(u"content"_s, u"content"_s, true, false),
        textColumn(u"rule_target"_s, u"ruleTarget"_s, true, false),
        textColumn(u"rule_provider"_s, u"ruleProvider"_s, true, false),
        textColumn(u"sub_rule"_s, u"subRule"_s, true, false),
        boolColumn(u"no_resolve"_s, u"noResolve"_s, false, false, u"0"_s),
        boolColumn(u"src"_s, u"src"_s, false, false, u"0"_s),
    };
    return columns;
}

// The id is text, so SQLite makes none and the insert must supply it. A null profile_id satisfies
// its foreign key, so such a link outlives the deletion of any profile; rule_id is mandatory, so a
// link goes with its rule.
const std::vector<ColumnInfo>& RawProfileRuleLink::columnInfos()
{
    static const std::vector<ColumnInfo> columns{
        textColumn(u"id"_s, u"id"_s, false, true),
        withConstraint(integerColumn(u"profile_id"_s, u"profileId"_s, true, false), kReferencesProfiles),
        withConstraint(integerColumn(u"rule_id"_s, u"ruleId"_s, false, true), kReferencesRules),
        converted(textColumn(u"scene"_s, u"scene"_s, true, false)),
        textColumn(u"order"_s, u"order"_s, true, false),
    };
    return columns;
}

// Only the id may be left out of an insert; the other two columns have neither NULL nor a default
// to fall back on.
const std::vector<ColumnInfo>& RawScript::columnInfos()
{
    static const std::vector<ColumnInfo> columns{
        integerColumn(u"id"_s, u"id"_s, false, false),
        textColumn(u"label"_s, u"label"_s, false, true),
        integerColumn(u"last_update_time"_s, u"lastUpdateTime"_s, false, true),
    };
    return columns;
}

// Neither column has a default, so an insert must give both.
const std::vector<ColumnInfo>& IconRecord::columnInfos()
{
    static const std::vector<ColumnInfo> columns{
        textColumn(u"url"_s, u"url"_s, false, true),
        integerColumn(u"last_accessed"_s, u"lastAccessed"_s, false, true),
    };
    return columns;
}

// The nullable flags have three states, so an unset lazy stays distinct from a stored 0. Here
// order is text and sorts as text under SQLite's default collation, where "10" comes before "2",
// while a profile's order is an integer.
const std::vector<ColumnInfo>& RawProxyGroup::columnInfos()
{
    static const std::vector<ColumnInfo> columns{
        integerColumn(u"id"_s, u"id"_s, false, false),
        withConstraint(integerColumn(u"profile_id"_s, u"profileId"_s, true, false), kReferencesProfiles),
        textColumn(u"name"_s, u"name"_s, false, true),
        textColumn(u"type"_s, u"type"_s, false, true),
        converted(textColumn(u"proxies"_s, u"proxies"_s, true, false)),
        converted(textColumn(u"use"_s, u"use"_s, true, false)),
        textColumn(u"url"_s, u"url"_s, true, false),
        integerColumn(u"interval"_s, u"interval"_s, true, false),
        integerColumn(u"timeout"_s, u"timeout"_s, true, false),
        integerColumn(u"max_failed_times"_s, u"maxFailedTimes"_s, true, false),
        boolColumn(u"lazy"_s, u"lazy"_s, true, false),
        boolColumn(u"disable_u_d_p"_s, u"disableUDP"_s, true, false),
        textColumn(u"filter"_s, u"filter"_s, true, false),
        textColumn(u"exclude_filter"_s, u"excludeFilter"_s, true, false),
        textColumn(u"exclude_type"_s, u"excludeType"_s, true, false),
        textColumn(u"expected_status"_s, u"expectedStatus"_s, true, false),
        boolColumn(u"include_all"_s, u"includeAll"_s, true, false),
        boolColumn(u"include_all_proxies"_s, u"includeAllProxies"_s, true, false),
        boolColumn(u"include_all_providers"_s, u"includeAllProviders"_s, true, false),
        boolColumn(u"hidden"_s, u"hidden"_s, true, false),
        textColumn(u"icon"_s, u"icon"_s, true, false),
        textColumn(u"order"_s, u"order"_s, true, false),
    };
    return columns;
}

} // namespace tovra
