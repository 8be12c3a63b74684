/*
 * Database::restore is given whole lists of profiles, scripts, rules, links and groups, and the
 * tests read back what is then stored. Profiles are added to those already there, while the other
 * tables end up holding just what the last call gave.
 */
#include "db_fixture.h"

#include "database/row_mapping.h"
#include "database/table_ops.h"

namespace tovra::testing {
namespace {

using namespace Qt::StringLiterals;

using RestoreTest = DbTest;

ProxyGroup group(qint64 id, qint64 profileId)
{
    ProxyGroup g;
    g.id = id;
    g.profileId = profileId;
    g.name = u"g%1"_s.arg(id);
    return g;
}

TEST_F(RestoreTest, GroupsAloneWriteNothing)
{
    // Both groups name profile 1, but no profile comes with them, so its query must stay empty.
    wait(db().restore({}, {}, {}, {}, {group(1, 1), group(2, 1)}));
    EXPECT_TRUE(wait(db().proxyGroupsDao().query(1).get()).isEmpty());
}

TEST_F(RestoreTest, ReplacesEverythingButProfiles)
{
    Profile kept;
    kept.id = 1;
    kept.label = u"kept"_s;
    const Script script{5, u"s"_s, QDateTime::fromMSecsSinceEpoch(1700000000750)};
    Rule r;
    r.id = 9;
    wait(db().restore({kept}, {script}, {r}, {{1, 9, RuleScene::added, {}}}, {group(3, 1)}));
    const auto back = wait(db().scriptsDao().get(5).get());
    ASSERT_TRUE(back.has_value());
    // The time goes in as 1700000000750 ms and is stored in whole seconds, so the 750 ms are gone.
    EXPECT_EQ(back->lastUpdateTime, QDateTime::fromMSecsSinceEpoch(1700000000000));
    EXPECT_FALSE(wait(db().scriptsDao().get(6).get()).has_value());

    Profile other;
    other.id = 2;
    other.label = u"other"_s;
    // Empty lists still clear their tables, while profile 1, not in this call, stays beside
    // profile 2.
    wait(db().restore({other}, {}, {}, {}, {}));
    EXPECT_EQ(wait(db().profilesDao().query().get()).size(), 2);
    EXPECT_FALSE(wait(db().scriptsDao().get(5).get()).has_value());
    EXPECT_TRUE(wait(db().proxyGroupsDao().query(1).get()).isEmpty());
    closeDb();
    EXPECT_EQ(scalar(u"SELECT count(*) FROM rules"_s), SqlValue(qint64(0)));
    EXPECT_EQ(scalar(u"SELECT count(*) FROM profile_rule_mapping"_s), SqlValue(qint64(0)));
}

} // namespace
} // namespace tovra::testing
