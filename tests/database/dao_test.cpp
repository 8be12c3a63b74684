/*
 * Drives the database's DAOs against SQLite and checks both ends: the objects that queries return,
 * and the rows as plain SQL sees them. Writes go in through put(), a DAO call or a Batch handed to
 * db().batch(), and wait() turns each into a result or an exception. Order is a recurring theme:
 * the position in a list becomes a stored key, and the queries sort by it. Triggers made with raw
 * SQL force a failure midway, to show that a write is all or nothing.
 */
#include "db_fixture.h"

#include "database/row_mapping.h"
#include "database/table_ops.h"

namespace tovra::testing {
namespace {

using namespace Qt::StringLiterals;

using DaoTest = DbTest;

// The order is left unset, so the place of a group can come only from the list it is written in.
ProxyGroup group(qint64 id, qint64 profileId, const QString& name)
{
    ProxyGroup g;
    g.id = id;
    g.profileId = profileId;
    g.name = name;
    g.type = GroupType::LoadBalance;
    return g;
}

// A rule without content yields an empty string rather than being skipped, so the result has one
// entry per rule and also checks the count.
QStringList contents(const QList<Rule>& rules)
{
    QStringList out;
    for (const auto& r : rules)
        out.append(r.content.value_or(QString()));
    return out;
}

TEST_F(DaoTest, ProfileWithoutLabelIsRefusedBeforeWriting)
{
    ProfilesCompanion c = toCompanion(profile(1, u"a"_s));
    c.label = Value<QString>::absent();
    try {
        wait(put(db(), db().profiles, c));
        FAIL() << "no error";
    } catch (const InvalidDataException& e) {
        EXPECT_EQ(QString::fromStdString(e.what()),
                  u"Sorry, "_s + toString(c)
                      + u" cannot be used for that because: \n• label: This value was required, but isn't present\n"_s);
    }
    EXPECT_TRUE(toString(c).startsWith(u"ProfilesCompanion(id: Value(1), label: Value.absent(), "_s));
    EXPECT_TRUE(wait(db().profilesDao().query().get()).isEmpty());
}

TEST_F(DaoTest, NullInNotNullColumnIsRefusedButNullableNullIsStored)
{
    ProxyGroupsCompanion bad = toCompanion(group(1, 1, u"g"_s), std::nullopt);
    bad.name = Value<QString>(); // absent: fine for an update, not for an insert
    bad.icon = std::optional<QString>();
    EXPECT_THROW(wait(put(db(), db().proxyGroups, bad)), InvalidDataException);
    ScriptsCompanion script;
    script.label = u"s"_s;
    try {
        wait(put(db(), db().scripts, script));
        FAIL();
    } catch (const InvalidDataException& e) {
        EXPECT_TRUE(QString::fromStdString(e.what()).endsWith(
            u"• lastUpdateTime: This value was required, but isn't present\n"_s));
    }
}

TEST_F(DaoTest, ProfilesKeepDisplayOrderAndRoundTrip)
{
    Profile a = profile(30, u"a"_s);
    a.selectedMap.insert(u"组"_s, u"节点"_s);
    a.unfoldSet.insert(u"g"_s);
    // The column keeps whole seconds: 1700000000750 ms is stored as 1700000000, and the 750 ms are
    // gone when it is read back.
    a.lastUpdateDate = QDateTime::fromMSecsSinceEpoch(1700000000750);
    // Kept in whole milliseconds and cut, not rounded: 1500999 microseconds come back as 1500 ms,
    // not 1501.
    a.autoUpdateDuration = std::chrono::microseconds(1500999);
    // Id 20 is listed before 30 and gets the earlier position. The two single puts below carry no
    // position; they are written as 10 then 5 but read back as 5 then 10, so neither insertion
    // order nor label decides.
    wait(db().profilesDao().setAll({profile(20, u"b"_s), a}));
    wait(put(db(), db().profiles, toCompanion(profile(10, u"c"_s))));
    wait(put(db(), db().profiles, toCompanion(profile(5, u"d"_s))));
    auto stored = wait(db().profilesDao().query().get());
    ASSERT_EQ(stored.size(), 4);
    // Listed first by position, then the ones without one by id.
    EXPECT_EQ(stored[0].id, 20);
    EXPECT_EQ(stored[1].id, 30);
    EXPECT_EQ(stored[2].id, 5);
    EXPECT_EQ(stored[3].id, 10);
    EXPECT_EQ(stored[1].selectedMap, a.selectedMap);
    EXPECT_EQ(stored[1].lastUpdateDate, QDateTime::fromMSecsSinceEpoch(1700000000000));
    EXPECT_EQ(stored[1].autoUpdateDuration, std::chrono::milliseconds(1500));
    EXPECT_FALSE(stored[1].subscriptionInfo.has_value());
    closeDb();
    EXPECT_EQ(
        rows(
            u"SELECT selected_map, unfold_set, subscription_info, overwrite_type, last_update_date FROM profiles WHERE id = 30"_s),
        (QList<QList<SqlValue>>{
            {text("{\"组\":\"节点\"}"), text("[\"g\"]"), SqlValue{}, text("standard"), qint64(1700000000)}}));

    // The list given to setAll is the whole new content of the table, so an empty one clears it.
    wait(db().profilesDao().setAll({}));
    EXPECT_TRUE(wait(db().profilesDao().query().get()).isEmpty());
}

TEST_F(DaoTest, GlobalRuleAndItsLink)
{
    EXPECT_EQ(wait(db().rulesDao().putGlobalRule(rule(42, u"x.example"_s, u"a0"_s))), 1); // the link row's row id
    // The same rule id again rewrites the rule's content but adds no second link: one row remains
    // in each table.
    wait(db().rulesDao().putGlobalRule(rule(42, u"y.example"_s, u"a0"_s)));
    closeDb();
    EXPECT_EQ(rows(u"SELECT id, profile_id, rule_id, scene, \"order\" FROM profile_rule_mapping"_s),
              (QList<QList<SqlValue>>{{text("42"), SqlValue{}, qint64(42), SqlValue{}, text("a0")}}));
    EXPECT_EQ(rows(u"SELECT id, rule_action, content FROM rules"_s),
              (QList<QList<SqlValue>>{{qint64(42), text("DOMAIN_SUFFIX"), text("y.example")}}));
}

// A rule given without a key is placed by the table, inside its write: a new
// one before every stored global rule, a linked one where it stands.
TEST_F(DaoTest, AGlobalRuleWithoutAKeyIsPlacedByTheTable)
{
    wait(db().rulesDao().putGlobalRule(rule(1, u"one"_s, u"a0"_s)));
    wait(db().rulesDao().putGlobalRule(rule(2, u"two"_s)));
    // Rule 1 is already linked, so it keeps a0 and changes only its content; rules 2 and 3 each go
    // before everything stored at that moment, which gives three, two, one again.
    wait(db().rulesDao().putGlobalRule(rule(1, u"one again"_s)));
    wait(db().rulesDao().putGlobalRule(rule(3, u"three"_s)));
    const QList<Rule> stored = wait(db().rulesDao().queryGlobalAddedRules().get());
    EXPECT_EQ(contents(stored), (QStringList{u"three"_s, u"two"_s, u"one again"_s}));
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[2].order, u"a0"_s);
    EXPECT_TRUE(stored[0].order && stored[1].order && *stored[0].order < *stored[1].order);
}

TEST_F(DaoTest, AddedRulesAreGlobalFirstThenTheProfilesWithoutDisabledOnes)
{
    wait(db().profilesDao().setAll({profile(7, u"p"_s)}));
    QList<Rule> rules;
    for (int i = 1; i <= 6; ++i)
        rules.append(rule(i, u"r%1"_s.arg(i)));
    // Each link is profile, rule, scene, key. Rule 3 is linked twice, globally and as disabled in
    // profile 7, so it drops out of that profile's list but stays in the global one. Rule 6 is
    // custom and shows up in queryProfileCustomRules instead.
    const QList<ProfileRuleLink> links{
        {std::nullopt, 1, std::nullopt, {}}, {std::nullopt, 2, std::nullopt, {}}, {std::nullopt, 3, std::nullopt, {}},
        {7, 4, RuleScene::added, {}},        {7, 5, RuleScene::added, {}},        {7, 3, RuleScene::disabled, {}},
        {7, 6, RuleScene::custom, {}},
    };
    Batch batch;
    db().rulesDao().restoreWithBatch(batch, rules, links);
    wait(db().batch(std::move(batch)));

    // The global rules as their list shows them, the profile's by key
    // descending.
    EXPECT_EQ(contents(wait(db().rulesDao().queryAddedRules(7).get())),
              (QStringList{u"r1"_s, u"r2"_s, u"r5"_s, u"r4"_s}));
    const auto global = wait(db().rulesDao().queryGlobalAddedRules().get());
    EXPECT_EQ(contents(global), (QStringList{u"r1"_s, u"r2"_s, u"r3"_s}));
    EXPECT_EQ(global[0].order, u"a0"_s);
    EXPECT_EQ(contents(wait(db().rulesDao().queryProfileCustomRules(7).get())), QStringList{u"r6"_s});

    // An empty list deletes nothing, and an id with no rule, 99 below, is passed over without an
    // error.
    wait(db().rulesDao().delRules({}));
    EXPECT_EQ(wait(db().rulesDao().queryGlobalAddedRules().get()).size(), 3);
    wait(db().rulesDao().delRules({1, 99}));
    EXPECT_EQ(contents(wait(db().rulesDao().queryGlobalAddedRules().get())), (QStringList{u"r2"_s, u"r3"_s}));
    // A deleted rule's links go with it, in every list it was in.
    wait(db().rulesDao().delRules({3}));
    EXPECT_EQ(scalar(u"SELECT count(*) FROM profile_rule_mapping WHERE rule_id IN (1, 3)"_s), SqlValue(qint64(0)));
    // Seven links were restored; rule 1 had one and rule 3 had two, which leaves 4.
    EXPECT_EQ(scalar(u"SELECT count(*) FROM profile_rule_mapping"_s), SqlValue(qint64(4)));
}

TEST_F(DaoTest, RestoredLinksAndGroupsTakeKeysInListOrder)
{
    wait(db().profilesDao().setAll({profile(1, u"p"_s), profile(2, u"q"_s)}));
    Batch batch;
    // Keys are dealt out over the whole list, not per profile, and a key that came with a link is
    // replaced: zz becomes a0, then a1 and a2 follow for the other two links.
    db().rulesDao().restoreWithBatch(
        batch, {rule(10, u"a"_s), rule(11, u"b"_s)},
        {{1, 10, RuleScene::added, u"zz"_s}, {2, 11, RuleScene::custom, {}}, {std::nullopt, 10, std::nullopt, {}}});
    // Group 2 comes before group 1 here, so reading G2 first shows that the list order counts and
    // not the id; group 3 belongs to profile 2 and must not appear in query(1).
    db().proxyGroupsDao().setAllWithBatch(batch, {group(2, 1, u"G2"_s), group(1, 1, u"G1"_s), group(3, 2, u"other"_s)});
    wait(db().batch(std::move(batch)));
    EXPECT_EQ(rows(u"SELECT id, \"order\" FROM profile_rule_mapping ORDER BY \"order\""_s),
              (QList<QList<SqlValue>>{
                  {text("1_10_added"), text("a0")}, {text("2_11_custom"), text("a1")}, {text("10"), text("a2")}}));
    const auto groups = wait(db().proxyGroupsDao().query(1).get());
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].name, u"G2"_s);
    EXPECT_EQ(groups[1].name, u"G1"_s);
    EXPECT_EQ(groups[0].type, GroupType::LoadBalance);
}

TEST_F(DaoTest, ProxyGroupColumnsKeepAbsentApartFromEmptyAndFalse)
{
    ProxyGroup g = group(1, 1, u"g"_s);
    // An empty list is a value: it is stored as [] and comes back as an empty list, while the
    // unset proxies is stored as NULL and comes back without a value.
    g.use = QList<QString>{};
    g.lazy = false;
    g.disableUDP = true;
    Batch batch;
    db().proxyGroupsDao().setAllWithBatch(batch, {g});
    wait(db().batch(std::move(batch)));
    const auto back = wait(db().proxyGroupsDao().query(1).get());
    ASSERT_EQ(back.size(), 1);
    EXPECT_FALSE(back[0].proxies.has_value());
    EXPECT_EQ(back[0].use, QList<QString>{});
    EXPECT_EQ(back[0].lazy, false);
    EXPECT_FALSE(back[0].hidden.has_value());
    closeDb();
    EXPECT_EQ(
        rows(u"SELECT type, proxies, use, lazy, disable_u_d_p, hidden FROM proxy_groups"_s),
        (QList<QList<SqlValue>>{{text("load-balance"), SqlValue{}, text("[]"), qint64(0), qint64(1), SqlValue{}}}));
}

TEST_F(DaoTest, StoredValuesThatDoNotDecodeFailTheQuery)
{
    struct Case {
        const char* table;
        const char* sql;
    };
    // Each row is wrong in one column: a group type with an underscore, a JSON object where
    // proxies needs a list, and an overwrite type in capitals although it is stored as standard.
    const Case cases[] = {
        {"proxy_groups", "INSERT INTO proxy_groups (id, profile_id, name, type) VALUES (1, 1, 'g', 'LOAD_BALANCE')"},
        {"proxy_groups",
         "INSERT INTO proxy_groups (id, profile_id, name, type, proxies) VALUES (1, 1, 'g', 'select', '{}')"},
        {"profiles", "INSERT INTO profiles (id, label, url, overwrite_type, auto_update_duration_millis, auto_update, "
                     "selected_map, unfold_set) VALUES (1, 'p', 'u', 'STANDARD', 0, 0, '{}', '[]')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        wait(db().run<int>([](SqlConnection&) { return 0; }));
        raw(QString::fromUtf8(c.table) == u"profiles"_s ? u"DELETE FROM profiles"_s : u"DELETE FROM proxy_groups"_s);
        raw(QString::fromUtf8(c.sql));
        if (QString::fromUtf8(c.table) == u"profiles"_s)
            EXPECT_ANY_THROW(wait(db().profilesDao().query().get()));
        else
            EXPECT_ANY_THROW(wait(db().proxyGroupsDao().query(1).get()));
    }
    // Any letter case and the core's spellings read as the group type.
    raw(u"DELETE FROM proxy_groups"_s);
    // LoadBalance without a separator is accepted, while LOAD_BALANCE above is not: letter case is
    // ignored, the underscore is not.
    raw(u"INSERT INTO proxy_groups (id, profile_id, name, type) VALUES (1, 1, 'g', 'LoadBalance')"_s);
    EXPECT_EQ(wait(db().proxyGroupsDao().query(1).get()).front().type, GroupType::LoadBalance);
}

TEST_F(DaoTest, GlobalRulesGoInFrontInOneTransactionAllOrNone)
{
    wait(db().rulesDao().putGlobalRule(rule(1, u"old"_s, u"a0"_s)));
    Rule provided = rule(3, u"b"_s);
    provided.ruleProvider = u"set"_s;
    // The new rules go before the stored ones, in their order; a linked one
    // is rewritten in its place.
    wait(db().rulesDao().putGlobalRules({rule(2, u"a"_s), provided, rule(1, u"old again"_s)}));
    EXPECT_EQ(contents(wait(db().rulesDao().queryGlobalAddedRules().get())),
              (QStringList{u"a"_s, u"b"_s, u"old again"_s}));
    EXPECT_EQ(rows(u"SELECT rule_provider FROM rules WHERE id = 3"_s), (QList<QList<SqlValue>>{{text("set")}}));

    // Rules 4 and 5 could be stored, but the trigger aborts on the content of rule 6. The
    // unchanged list and the link count of 3 show that neither rules nor links of the first two
    // survived.
    raw(u"CREATE TRIGGER refuse BEFORE INSERT ON rules WHEN NEW.content = 'bad' BEGIN SELECT RAISE(ABORT, 'no'); END"_s);
    EXPECT_THROW(wait(db().rulesDao().putGlobalRules({rule(4, u"c"_s), rule(5, u"d"_s), rule(6, u"bad"_s)})),
                 SqliteException);
    EXPECT_EQ(contents(wait(db().rulesDao().queryGlobalAddedRules().get())),
              (QStringList{u"a"_s, u"b"_s, u"old again"_s}));
    EXPECT_EQ(rows(u"SELECT count(*) FROM profile_rule_mapping"_s), (QList<QList<SqlValue>>{{qint64(3)}}));
}

// Far more rules than the editor takes in one import still go through the
// store whole: each with its link in one transaction, read back in place.
// (Also run by hand with a million and two million rules; this size keeps the
// sanitizer stage short.)
TEST_F(DaoTest, ManyGlobalRulesAreStoredAndReadBackInPlace)
{
    constexpr qsizetype count = 300'000;
    QList<Rule> rules;
    rules.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        rules.append(rule(i + 1, u"r"_s + QString::number(i)));
    wait(db().rulesDao().putGlobalRules(rules), 600'000);

    const QList<Rule> stored = wait(db().rulesDao().queryGlobalAddedRules().get(), 600'000);
    ASSERT_EQ(stored.size(), count);
    // In the order given; every key is its own.
    qsizetype misplaced = 0;
    // Mismatches are counted, so a broken order gives one failure rather than up to 300000.
    // Comparing each key strictly with the one before it checks the order and rules out duplicate
    // keys at once.
    for (qsizetype i = 0; i < count; ++i) {
        const Rule& got = stored.at(i);
        const Rule& given = rules.at(i);
        if (got.id != given.id || got.content != given.content || got.ruleTarget != given.ruleTarget || !got.order
            || (i > 0 && !(*stored.at(i - 1).order < *got.order)))
            ++misplaced;
    }
    EXPECT_EQ(misplaced, 0);
    EXPECT_EQ(scalar(u"SELECT count(*) FROM profile_rule_mapping WHERE profile_id IS NULL"_s), SqlValue(qint64(count)));
}

TEST_F(DaoTest, FailedBatchWritesNothing)
{
    wait(db().profilesDao().setAll({profile(1, u"keep"_s)}));
    raw(u"CREATE TRIGGER refuse BEFORE INSERT ON profiles WHEN NEW.id = 3 BEGIN SELECT RAISE(ABORT, 'no'); END"_s);
    // setAll would replace the stored list, so the abort on id 3 has to undo the removal of keep
    // as well as the insert of id 2.
    EXPECT_THROW(wait(db().profilesDao().setAll({profile(2, u"a"_s), profile(3, u"b"_s)})), SqliteException);
    const auto stored = wait(db().profilesDao().query().get());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].label, u"keep"_s);
}

} // namespace
} // namespace tovra::testing
