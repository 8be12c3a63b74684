#include "db_fixture.h"

#include "database/row_mapping.h"
#include "database/table_ops.h"

namespace tovra::testing {
namespace {

using namespace Qt::StringLiterals;

// Every table keeps every field of its record. Each record below sets every
// field to a value of its own, unlike its default and unlike every other field
// of the same kind, so a column mapped to the wrong field shows. A field with
// only two values (a flag) takes the other one in the second record.
class RoundTripTest : public DbTest {
protected:
    // The rows of the whole table, through its own mapping.
    template <class Tbl>
    QList<typename Tbl::Row> stored(const Tbl& table)
    {
        return wait(db().run<QList<typename Tbl::Row>>([t = &table](SqlConnection& c) {
            QList<typename Tbl::Row> out;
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
    a.lastUpdateDate = QDateTime::fromSecsSinceEpoch(1700000012);
    a.autoUpdateDuration = std::chrono::milliseconds(3600013);
    a.subscriptionInfo = SubscriptionInfo{14, 15, 16, 17};
    a.autoUpdate = false;
    a.selectedMap.insert(u"group"_s, u"proxy"_s);
    a.unfoldSet.insert(u"unfolded"_s);
    a.overwriteType = OverwriteType::script;
    a.scriptId = 18;
    a.order = 19;
    Profile b = a;
    b.id = 21;
    b.autoUpdate = true;
    b.overwriteType = OverwriteType::custom;
    for (const Profile& p : {a, b})
        wait(put(db(), db().profiles, toCompanion(p)));
    EXPECT_EQ(wait(db().profilesDao().query().get()), (QList<Profile>{a, b}));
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
    a.order = u"a0"_s;
    Rule b = a;
    b.id = 32;
    b.ruleAction = RuleAction::IP_CIDR6;
    b.noResolve = false;
    b.src = true;
    b.order = u"a1"_s;
    for (const Rule& r : {a, b})
        wait(db().rulesDao().putGlobalRule(r));
    EXPECT_EQ(wait(db().rulesDao().queryGlobalAddedRules().get()), (QList<Rule>{a, b}));
}

TEST_F(RoundTripTest, ProfileRuleLinks)
{
    const ProfileRuleLink a{41, 42, RuleScene::disabled, u"a0"_s};
    const ProfileRuleLink b{43, 44, RuleScene::custom, u"a1"_s};
    wait(db().run<void>([&](SqlConnection& c) {
        for (const ProfileRuleLink& l : {a, b})
            upsert(c, db().profileRuleLinks, toCompanion(l));
    }));
    const auto rows = stored(db().profileRuleLinks);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].id, a.key());
    EXPECT_EQ(rows[1].id, b.key());
    EXPECT_EQ((QList<ProfileRuleLink>{toLink(rows[0]), toLink(rows[1])}), (QList<ProfileRuleLink>{a, b}));
}

TEST_F(RoundTripTest, ProxyGroups)
{
    ProxyGroup a;
    a.id = 51;
    a.profileId = 52;
    a.name = u"name"_s;
    a.type = GroupType::URLTest;
    a.proxies = QList<QString>{u"proxy"_s};
    a.use = QList<QString>{u"provider"_s, u"second"_s};
    a.url = u"https://example.com/test"_s;
    a.interval = 53;
    a.timeout = 54;
    a.maxFailedTimes = 55;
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
    for (const ProxyGroup& g : {a, b})
        wait(put(db(), db().proxyGroups, toCompanion(g, std::nullopt)));
    EXPECT_EQ(wait(db().proxyGroupsDao().query(52).get()), (QList<ProxyGroup>{a, b}));
}

TEST_F(RoundTripTest, Scripts)
{
    const Script a{61, u"label"_s, QDateTime::fromSecsSinceEpoch(1700000062)};
    const Script b{63, u"other"_s, QDateTime::fromSecsSinceEpoch(1700000064)};
    Batch batch;
    db().scriptsDao().setAllWithBatch(batch, {a, b});
    wait(db().batch(std::move(batch)));
    EXPECT_EQ(wait(db().scriptsDao().get(a.id).get()), a);
    EXPECT_EQ(wait(db().scriptsDao().get(b.id).get()), b);
}

TEST_F(RoundTripTest, IconRecords)
{
    const IconRecord a{u"https://example.com/icon.png"_s, 71};
    wait(db().run<void>([&](SqlConnection& c) { upsertColumns(c, db().iconRecords, toColumns(a)); }));
    EXPECT_EQ(stored(db().iconRecords), QList<IconRecord>{a});
}

} // namespace
} // namespace tovra::testing
