/*
 * Records are written through the tables' own mappings and then checked from two sides. Reading
 * them back through a DAO or stored() shows that writing and reading agree; expectFirstRow() reads
 * the raw columns on a separate connection, which also catches a pair of mappings that are wrong
 * in the same way. Each write is waited for before anything is read. The record called a goes in
 * first with the lowest id, since the raw check looks at the first row alone.
 */
#include "db_fixture.h"

#include "database/row_mapping.h"
#include "database/table_ops.h"

namespace tovra::testing {
namespace {

using namespace Qt::StringLiterals;

// Every table keeps every field of its record, each in its own column. Each
// record below sets every field to a value of its own, unlike its default and
// unlike every other field of the same kind, so a field mapped to the wrong
// column shows: in the stored row (a table of column and value) or in the
// record read back. A field with only two values (a flag) takes the other one
// in the second record.
class RoundTripTest : public DbTest {
protected:
    using Columns = QList<std::pair<QString, SqlValue>>;

    // The table's first row holds these values; every column is named.
    void expectFirstRow(const TableInfo& table, const Columns& expected)
    {
        // A column added to the table without a value in the expected list fails here, so new
        // columns cannot go untested.
        EXPECT_EQ(size_t(expected.size()), table.columns().size());
        QStringList names;
        for (const auto& [name, value] : expected)
            names.append(quoteIdentifier(name));
        // The columns are selected in the order of the expected list, not that of the table, so
        // value i of the row belongs to entry i. The lowest rowid is the first record: it equals
        // an INTEGER primary key, and otherwise follows the order of insertion.
        const auto stored = rows(u"SELECT "_s + names.join(u", "_s) + u" FROM "_s
                                 + quoteIdentifier(table.actualTableName()) + u" ORDER BY rowid LIMIT 1"_s);
        // Stops before the loop would index into an empty result. An ASSERT returns from this
        // helper only; the calling test goes on.
        ASSERT_EQ(stored.size(), 1);
        for (qsizetype i = 0; i < expected.size(); ++i)
            EXPECT_EQ(stored[0][i], expected[i].second) << expected[i].first.toStdString();
    }

    // The rows of the whole table, through its own mapping.
    template <class Tbl>
    QList<typename Tbl::Row> stored(const Tbl& table)
    {
        // The lambda holds a pointer to the table, not a copy, so the table must outlive the task.
        // The tables passed in are members of the open database, and wait() holds the caller here
        // until the task ends.
        return wait(db().run<QList<typename Tbl::Row>>([t = &table](SqlConnection& c) {
            QList<typename Tbl::Row> out;
            // Rowid order gives the records back in the order they were put in, so callers can
            // compare by position.
            c.select(u"SELECT * FROM "_s + quoteIdentifier(t->actualTableName()) + u" ORDER BY rowid"_s, {},
                     [&](const SqlRow& row) { out.append(t->map(row)); });
            return out;
        }));
    }
};

TEST_F(RoundTripTest, Profiles)
{
    Profile a;
    a.id = 11;
    a.label = u"label"_s;
    a.currentGroupName = u"current group"_s;
    a.url = u"https://example.com/sub"_s;
    // The column holds whole seconds; a time with a fraction would not come back equal.
    a.lastUpdateDate = QDateTime::fromSecsSinceEpoch(1700000012);
    // The 13 ms over the hour show that the duration is kept in milliseconds: a mapping through
    // seconds would give back 3600000.
    a.autoUpdateDuration = std::chrono::milliseconds(3600013);
    a.subscriptionInfo = SubscriptionInfo{14, 15, 16, 17};
    a.autoUpdate = false;
    a.selectedMap.insert(u"group"_s, u"proxy"_s);
    a.unfoldSet.insert(u"unfolded"_s);
    a.overwriteType = OverwriteType::script;
    a.scriptId = 18;
    a.order = 19;
    // The copy needs an id of its own, or the second write would meet the first one's key. Besides
    // that it changes the flag and the overwrite type, so both are seen with a second value.
    Profile b = a;
    b.id = 21;
    b.autoUpdate = true;
    b.overwriteType = OverwriteType::custom;
    for (const Profile& p : {a, b})
        wait(put(db(), db().profiles, toCompanion(p)));
    EXPECT_EQ(wait(db().profilesDao().query().get()), (QList<Profile>{a, b}));
    // Structured fields are stored as compact JSON text, compared character by character: the key
    // order and the missing spaces are part of what is checked. Enums are stored as names and
    // flags as 0 or 1.
    expectFirstRow(db().profiles,
                   {{u"id"_s, qint64(11)},
                    {u"label"_s, text("label")},
                    {u"current_group_name"_s, text("current group")},
                    {u"url"_s, text("https://example.com/sub")},
                    {u"last_update_date"_s, qint64(1700000012)},
                    {u"overwrite_type"_s, text("script")},
                    {u"script_id"_s, qint64(18)},
                    {u"auto_update_duration_millis"_s, qint64(3600013)},
                    {u"subscription_info"_s, text(R"({"upload":14,"download":15,"total":16,"expire":17})")},
                    {u"auto_update"_s, qint64(0)},
                    {u"selected_map"_s, text(R"({"group":"proxy"})")},
                    {u"unfold_set"_s, text(R"(["unfolded"])")},
                    {u"order"_s, qint64(19)}});
}

TEST_F(RoundTripTest, Rules)
{
    Rule a;
    a.id = 31;
    a.ruleAction = RuleAction::GEOIP;
    a.content = u"content"_s;
    a.ruleTarget = u"target"_s;
    a.ruleProvider = u"provider"_s;
    a.subRule = u"sub rule"_s;
    a.noResolve = true;
    a.src = false;
    // The rules table has no order column. The key is kept in the rule's link, so getting it back
    // from the query shows that putGlobalRule() wrote both rows.
    a.order = u"a0"_s;
    Rule b = a;
    b.id = 32;
    b.ruleAction = RuleAction::IP_CIDR6;
    // The two flags are opposite in each record, so swapping their columns would show in both.
    b.noResolve = false;
    b.src = true;
    // "a1" sorts after "a0", which is why the query must give a before b.
    b.order = u"a1"_s;
    for (const Rule& r : {a, b})
        wait(db().rulesDao().putGlobalRule(r));
    EXPECT_EQ(wait(db().rulesDao().queryGlobalAddedRules().get()), (QList<Rule>{a, b}));
    expectFirstRow(db().rules, {{u"id"_s, qint64(31)},
                                {u"rule_action"_s, text("GEOIP")},
                                {u"content"_s, text("content")},
                                {u"rule_target"_s, text("target")},
                                {u"rule_provider"_s, text("provider")},
                                {u"sub_rule"_s, text("sub rule")},
                                {u"no_resolve"_s, qint64(1)},
                                {u"src"_s, qint64(0)}});
}

TEST_F(RoundTripTest, ProfileRuleLinks)
{
    // A link has no id field: the row's id is made from the profile id, the rule id and the scene,
    // here "41_42_disabled".
    const ProfileRuleLink a{41, 42, RuleScene::disabled, u"a0"_s};
    const ProfileRuleLink b{43, 44, RuleScene::custom, u"a1"_s};
    wait(db().run<void>([&](SqlConnection& c) {
        for (const ProfileRuleLink& l : {a, b})
            upsert(c, db().profileRuleLinks, toCompanion(l));
    }));
    const auto rows = stored(db().profileRuleLinks);
    ASSERT_EQ(rows.size(), 2);
    // The id is compared on its own because links turned back by toLink() do not carry it, so the
    // comparison of whole links would miss a wrong one.
    EXPECT_EQ(rows[0].id, a.key());
    EXPECT_EQ(rows[1].id, b.key());
    EXPECT_EQ((QList<ProfileRuleLink>{toLink(rows[0]), toLink(rows[1])}), (QList<ProfileRuleLink>{a, b}));
    expectFirstRow(db().profileRuleLinks, {{u"id"_s, text("41_42_disabled")},
                                           {u"profile_id"_s, qint64(41)},
                                           {u"rule_id"_s, qint64(42)},
                                           {u"scene"_s, text("disabled")},
                                           {u"order"_s, text("a0")}});
}

TEST_F(RoundTripTest, ProxyGroups)
{
    ProxyGroup a;
    a.id = 51;
    a.profileId = 52;
    a.name = u"name"_s;
    // Group types are stored in their hyphenated form, "url-test" here, unlike rule actions, whose
    // stored names use underscores, as in IP_CIDR6.
    a.type = GroupType::URLTest;
    a.proxies = QList<QString>{u"proxy"_s};
    a.use = QList<QString>{u"provider"_s, u"second"_s};
    a.url = u"https://example.com/test"_s;
    a.interval = 53;
    a.timeout = 54;
    a.maxFailedTimes = 55;
    // The six flags alternate in column order, 1 0 1 0 1 0, and the second record turns each one
    // over, so a mix-up between neighbouring columns shows.
    a.lazy = true;
    a.disableUDP = false;
    a.filter = u"filter"_s;
    a.excludeFilter = u"exclude filter"_s;
    a.excludeType = u"exclude type"_s;
    a.expectedStatus = u"204"_s;
    a.includeAll = true;
    a.includeAllProxies = false;
    a.includeAllProviders = true;
    a.hidden = false;
    a.icon = u"icon"_s;
    a.order = u"a0"_s;
    ProxyGroup b = a;
    b.id = 56;
    b.type = GroupType::Relay;
    b.lazy = false;
    b.disableUDP = true;
    b.includeAll = false;
    b.includeAllProxies = true;
    b.includeAllProviders = false;
    b.hidden = true;
    b.order = u"a1"_s;
    // The second argument is left empty, and the row still carries the group's own profile id, 52,
    // which the query below asks for.
    for (const ProxyGroup& g : {a, b})
        wait(put(db(), db().proxyGroups, toCompanion(g, std::nullopt)));
    EXPECT_EQ(wait(db().proxyGroupsDao().query(52).get()), (QList<ProxyGroup>{a, b}));
    // Column names put an underscore before every capital of the field name, so disableUDP becomes
    // disable_u_d_p. Files already written use that name, so a tidier spelling would not find the
    // column.
    expectFirstRow(db().proxyGroups, {{u"id"_s, qint64(51)},
                                      {u"profile_id"_s, qint64(52)},
                                      {u"name"_s, text("name")},
                                      {u"type"_s, text("url-test")},
                                      {u"proxies"_s, text(R"(["proxy"])")},
                                      {u"use"_s, text(R"(["provider","second"])")},
                                      {u"url"_s, text("https://example.com/test")},
                                      {u"interval"_s, qint64(53)},
                                      {u"timeout"_s, qint64(54)},
                                      {u"max_failed_times"_s, qint64(55)},
                                      {u"lazy"_s, qint64(1)},
                                      {u"disable_u_d_p"_s, qint64(0)},
                                      {u"filter"_s, text("filter")},
                                      {u"exclude_filter"_s, text("exclude filter")},
                                      {u"exclude_type"_s, text("exclude type")},
                                      {u"expected_status"_s, text("204")},
                                      {u"include_all"_s, qint64(1)},
                                      {u"include_all_proxies"_s, qint64(0)},
                                      {u"include_all_providers"_s, qint64(1)},
                                      {u"hidden"_s, qint64(0)},
                                      {u"icon"_s, text("icon")},
                                      {u"order"_s, text("a0")}});
}

TEST_F(RoundTripTest, Scripts)
{
    // Times are whole seconds here too, as last_update_time keeps no fraction.
    const Script a{61, u"label"_s, QDateTime::fromSecsSinceEpoch(1700000062)};
    const Script b{63, u"other"_s, QDateTime::fromSecsSinceEpoch(1700000064)};
    Batch batch;
    db().scriptsDao().setAllWithBatch(batch, {a, b});
    // The batch is moved into the database, so it must be filled completely before this call and
    // not used after it.
    wait(db().batch(std::move(batch)));
    EXPECT_EQ(wait(db().scriptsDao().get(a.id).get()), a);
    EXPECT_EQ(wait(db().scriptsDao().get(b.id).get()), b);
    expectFirstRow(db().scripts,
                   {{u"id"_s, qint64(61)}, {u"label"_s, text("label")}, {u"last_update_time"_s, qint64(1700000062)}});
}

TEST_F(RoundTripTest, IconRecords)
{
    // One record is enough: there is no flag or enum that would need a second value. Icon records
    // are written from plain columns, not through toCompanion().
    const IconRecord a{u"https://example.com/icon.png"_s, 71};
    wait(db().run<void>([&](SqlConnection& c) { upsertColumns(c, db().iconRecords, toColumns(a)); }));
    EXPECT_EQ(stored(db().iconRecords), QList<IconRecord>{a});
    expectFirstRow(db().iconRecords,
                   {{u"url"_s, text("https://example.com/icon.png")}, {u"last_accessed"_s, qint64(71)}});
}

} // namespace
} // namespace tovra::testing
