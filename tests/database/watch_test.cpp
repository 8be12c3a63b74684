/*
 * Checks how a write to one table reaches queries that watch others. The first test expands update
 * rules on hand-made table names with no database. The fixture tests wait for each write to
 * finish, then run the Qt event loop until the watch callback has counted or recorded a delivery.
 */
#include "db_fixture.h"

#include "database/row_mapping.h"
#include "database/table_ops.h"

namespace tovra::testing {
namespace {

using namespace Qt::StringLiterals;

TEST(UpdatePropagation, DeletesReachDependentTablesOnly)
{
    const TableUpdate linksDeleted{u"links"_s, UpdateKind::Delete};
    const TableUpdate groupsDeleted{u"groups"_s, UpdateKind::Delete};
    // Two rules share the profiles trigger, so both must apply, and the links rule makes a chain:
    // deleting from profiles gives links and groups, and the links delete then gives deeper.
    const QList<UpdateRule> rules{{u"profiles"_s, UpdateKind::Delete, {linksDeleted}},
                                  {u"rules"_s, UpdateKind::Delete, {linksDeleted}},
                                  {u"profiles"_s, UpdateKind::Delete, {groupsDeleted}},
                                  {u"links"_s, UpdateKind::Delete, {{u"deeper"_s, UpdateKind::Delete}}}};
    struct Case {
        TableUpdate update;
        QSet<QString> tables;
    };
    // The written table is in the result even when no rule matches, as for scripts. An update with
    // no kind may be a delete, so it spreads like one.
    const Case cases[] = {
        {{u"profiles"_s, UpdateKind::Delete}, {u"profiles"_s, u"links"_s, u"groups"_s, u"deeper"_s}},
        {{u"profiles"_s, std::nullopt}, {u"profiles"_s, u"links"_s, u"groups"_s, u"deeper"_s}},
        {{u"profiles"_s, UpdateKind::Insert}, {u"profiles"_s}},
        {{u"profiles"_s, UpdateKind::Update}, {u"profiles"_s}},
        {{u"rules"_s, UpdateKind::Delete}, {u"rules"_s, u"links"_s, u"deeper"_s}},
        {{u"scripts"_s, UpdateKind::Delete}, {u"scripts"_s}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(updatedTableNames(propagateUpdates({c.update}, rules)), c.tables) << c.update.table.toStdString();
}

using WatchTest = DbTest;

TEST_F(WatchTest, DeletingAProfileRerunsQueriesOverItsGroups)
{
    Profile p;
    p.id = 1;
    p.label = u"p"_s;
    wait(db().profilesDao().setAll({p}));

    QObject owner;
    int runs = 0;
    // Starts with one element, so the isEmpty check passes only if the callback replaced it.
    QList<ProxyGroup> last{ProxyGroup{}};
    db().proxyGroupsDao().query(1).watch(&owner, [&](const QList<ProxyGroup>& groups) {
        ++runs;
        last = groups;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs == 1; }, 20000));
    EXPECT_TRUE(last.isEmpty());

    // Inserting or updating a profile is no change to its groups.
    Profile q = p;
    q.id = 2;
    // With id 2 new, the first put inserts the row and the second updates it.
    wait(put(db(), db().profiles, toCompanion(q)));
    wait(put(db(), db().profiles, toCompanion(q)));
    // Deleting one is, even though proxy_groups was not written.
    wait(db().profilesDao().setAll({q}));
    // The new set leaves out p, so row 1 goes while q stays.
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs == 2; }, 20000));
    // Leaves time for a surplus run to show; one caused by the puts could take the count past 2.
    QTest::qWait(50);
    EXPECT_EQ(runs, 2);
}

TEST_F(WatchTest, WatchedQueryDeliversEveryCommittedChangeAndStopsWithItsOwner)
{
    auto owner = std::make_unique<QObject>();
    QList<int> sizes;
    db().rulesDao().queryGlobalAddedRules().watch(owner.get(),
                                                  [&](const QList<Rule>& rules) { sizes.append(int(rules.size())); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return sizes.size() == 1; }, 20000));
    Rule r;
    r.id = 5;
    r.order = u"a0"_s;
    wait(db().rulesDao().putGlobalRule(r));
    // Looks at the newest size, not the number of deliveries.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sizes.isEmpty() && sizes.back() == 1; }, 20000));
    owner.reset();
    // Counted after the owner is gone; a live watch would report the deletion below.
    const auto seen = sizes.size();
    wait(db().rulesDao().delRules({5}));
    QTest::qWait(50);
    EXPECT_EQ(sizes.size(), seen);
}

} // namespace
} // namespace tovra::testing
