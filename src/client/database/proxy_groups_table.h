/*
 * Lays out a ProxyGroup as a database row. One column list is expanded into both the row record
 * and the companion, so the two cannot drift apart, and the table class ties them to the SQL name
 * and the key. Values pass between model and row through the accessor named on each column, which
 * is a plain member pointer for every column but the type.
 */
#pragma once
// Table proxy_groups: the custom proxy groups of profiles. NULL stands for a
// setting the group does not give; the type is the group type's text.
#include "database/profile_rule_links_table.h"
#include "database/table.h"
#include "models/proxy_group.h"

namespace tovra {

// The group type as its text; reading a text that names no group type fails.
struct GroupTypeText {
    // The two directions must stay inverse: a text written here that parseGroupType does not
    // accept would make the stored group unreadable.
    static QString get(const ProxyGroup& g) { return enumQText(g.type); }
    static void set(ProxyGroup& g, const QString& text) { g.type = parseGroupType(text); }
};

// Each entry gives the field name, C++ type, SQL column name, constraint and accessor. An existing
// file does not follow a change made here by itself: creation and upgrade run only when its stored
// version differs from the schema version, so a new or renamed column also needs a version step.
// order is an SQL keyword and has to be quoted in a hand-written statement.
#define TOVRA_PROXY_GROUPS_COLUMNS(COLUMN)                                                                             \
    COLUMN(id, qint64, "id", rowKey(), Same<&ProxyGroup::id>)                                                          \
    COLUMN(profileId, std::optional<qint64>, "profile_id", constrained(kReferencesProfiles),                           \
           Same<&ProxyGroup::profileId>)                                                                               \
    COLUMN(name, QString, "name", plain(), Same<&ProxyGroup::name>)                                                    \
    COLUMN(type, QString, "type", plain(), GroupTypeText)                                                              \
    COLUMN(proxies, std::optional<QList<QString>>, "proxies", plain(), Same<&ProxyGroup::proxies>)                     \
    COLUMN(use, std::optional<QList<QString>>, "use", plain(), Same<&ProxyGroup::use>)                                 \
    COLUMN(url, std::optional<QString>, "url", plain(), Same<&ProxyGroup::url>)                                        \
    COLUMN(interval, std::optional<qint64>, "interval", plain(), Same<&ProxyGroup::interval>)                          \
    COLUMN(timeout, std::optional<qint64>, "timeout", plain(), Same<&ProxyGroup::timeout>)                             \
    COLUMN(maxFailedTimes, std::optional<qint64>, "max_failed_times", plain(), Same<&ProxyGroup::maxFailedTimes>)      \
    COLUMN(lazy, std::optional<bool>, "lazy", plain(), Same<&ProxyGroup::lazy>)                                        \
    COLUMN(disableUDP, std::optional<bool>, "disable_u_d_p", plain(), Same<&ProxyGroup::disableUDP>)                   \
    COLUMN(filter, std::optional<QString>, "filter", plain(), Same<&ProxyGroup::filter>)                               \
    COLUMN(excludeFilter, std::optional<QString>, "exclude_filter", plain(), Same<&ProxyGroup::excludeFilter>)         \
    COLUMN(excludeType, std::optional<QString>, "exclude_type", plain(), Same<&ProxyGroup::excludeType>)               \
    COLUMN(expectedStatus, std::optional<QString>, "expected_status", plain(), Same<&ProxyGroup::expectedStatus>)      \
    COLUMN(includeAll, std::optional<bool>, "include_all", plain(), Same<&ProxyGroup::includeAll>)                     \
    COLUMN(includeAllProxies, std::optional<bool>, "include_all_proxies", plain(),                                     \
           Same<&ProxyGroup::includeAllProxies>)                                                                       \
    COLUMN(includeAllProviders, std::optional<bool>, "include_all_providers", plain(),                                 \
           Same<&ProxyGroup::includeAllProviders>)                                                                     \
    COLUMN(hidden, std::optional<bool>, "hidden", plain(), Same<&ProxyGroup::hidden>)                                  \
    COLUMN(icon, std::optional<QString>, "icon", plain(), Same<&ProxyGroup::icon>)                                     \
    COLUMN(order, std::optional<QString>, "order", plain(), Same<&ProxyGroup::order>)

// The record comes first because the companion and the table class both take it as an argument.
TOVRA_ROW_RECORD(RawProxyGroup, TOVRA_PROXY_GROUPS_COLUMNS)
TOVRA_COMPANION(ProxyGroupsCompanion, RawProxyGroup, TOVRA_PROXY_GROUPS_COLUMNS, TOVRA_NO_COLUMNS)

class ProxyGroupsTable : public Table<ProxyGroupsTable, RawProxyGroup, ProxyGroupsCompanion> {
public:
    // Watchers are matched by table name, so a custom statement that changes this table must
    // report exactly this text.
    static constexpr QStringView kName = u"proxy_groups";

    // The id is the key on which upserts conflict: a row with a known id overwrites the stored
    // one.
    ProxyGroupsTable() : Table(kName.toString(), Columns::id) {}
};

} // namespace tovra
