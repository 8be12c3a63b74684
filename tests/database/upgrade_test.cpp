#include "db_fixture.h"

#include <QFile>

namespace tovra::testing {
namespace {

using namespace Qt::StringLiterals;

// A file as version 1 left it: rules as one line each, no proxy_groups and
// no icon_records.
class UpgradeTest : public DbTest {
protected:
    void makeVersionOne(bool withRulesTable = true)
    {
        raw(u"CREATE TABLE profiles (id INTEGER NOT NULL PRIMARY KEY, label TEXT NOT NULL)"_s);
        if (withRulesTable)
            raw(u"CREATE TABLE rules (id INTEGER NOT NULL, value TEXT, PRIMARY KEY (id))"_s);
        raw(u"CREATE TABLE profile_rule_mapping (id TEXT NOT NULL, profile_id INTEGER NULL, rule_id INTEGER NOT NULL, "
            u"scene TEXT NULL, \"order\" TEXT NULL, PRIMARY KEY (id))"_s);
        raw(u"PRAGMA user_version = 1"_s);
    }
    void addRule(qint64 id, const SqlValue& line) { raw(u"INSERT INTO rules (id, value) VALUES (?, ?)"_s, {id, line}); }
    void addLink(const QString& id, const SqlValue& profileId, qint64 ruleId, const SqlValue& scene,
                 const SqlValue& order)
    {
        raw(u"INSERT INTO profile_rule_mapping VALUES (?, ?, ?, ?, ?)"_s, {id, profileId, ruleId, scene, order});
    }
    void open()
    {
        wait(db().run<int>([](SqlConnection&) { return 0; }));
    }
    QStringList ruleColumns()
    {
        QStringList names;
        for (const auto& r : rows(u"SELECT name FROM pragma_table_info('rules')"_s))
            names.append(std::get<QString>(r.front()));
        return names;
    }
};

TEST_F(UpgradeTest, SplitsRuleLinesIntoColumns)
{
    makeVersionOne();
    addRule(1, text("DOMAIN-KEYWORD,ads,REJECT"));
    open();
    closeDb();
    EXPECT_EQ(rows(u"SELECT rule_action, content, rule_target, rule_provider, sub_rule, no_resolve, src FROM rules"_s),
              (QList<QList<SqlValue>>{{text("DOMAIN_KEYWORD"), text("ads"), text("REJECT"), SqlValue{}, SqlValue{},
                                       qint64(0), qint64(0)}}));
    EXPECT_FALSE(ruleColumns().contains(u"value"_s));
    EXPECT_EQ(scalar(u"PRAGMA user_version"_s), SqlValue(qint64(3)));
    // Only a new file gets the other indexes.
    EXPECT_EQ(schemaNames(), (QStringList{u"profiles"_s, u"rules"_s, u"profile_rule_mapping"_s, u"proxy_groups"_s,
                                          u"icon_records"_s, u"idx_rule_target"_s}));
    auto rules = wait(Database(path()).rulesDao().queryGlobalAddedRules().get());
    EXPECT_TRUE(rules.isEmpty());
}

TEST_F(UpgradeTest, DropsRowsThatCannotBeCarriedOverWithTheirLinks)
{
    makeVersionOne();
    addRule(1, text("DOMAIN,keep.example,DIRECT"));
    addRule(2, text("MATCH"));
    addRule(3, SqlValue{});
    addLink(u"1"_s, {}, 1, {}, text("a0"));
    addLink(u"2"_s, {}, 2, {}, text("a1"));
    addLink(u"3"_s, {}, 3, {}, text("a2"));
    open();
    closeDb();
    EXPECT_EQ(rows(u"SELECT id, rule_action, content FROM rules"_s),
              (QList<QList<SqlValue>>{{qint64(1), text("DOMAIN"), text("keep.example")}}));
    EXPECT_EQ(rows(u"SELECT rule_id FROM profile_rule_mapping"_s), (QList<QList<SqlValue>>{{qint64(1)}}));
    EXPECT_EQ(scalar(u"PRAGMA user_version"_s), SqlValue(qint64(3)));
}

TEST_F(UpgradeTest, FailureMidwayLeavesTheFileAsItWasAndFailsEveryOperation)
{
    makeVersionOne();
    addRule(1, text("DOMAIN,a.example,DIRECT"));
    addLink(u"1"_s, {}, 1, {}, text("a0"));
    raw(u"CREATE TRIGGER boom BEFORE UPDATE ON rules BEGIN SELECT RAISE(ABORT, 'boom'); END"_s);
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    std::string first, second;
    try {
        open();
    } catch (const SqliteException& e) {
        first = e.what();
    }
    try {
        wait(db().rulesDao().queryGlobalAddedRules().get());
    } catch (const SqliteException& e) {
        second = e.what();
    }
    closeDb();
    EXPECT_NE(first.find("boom"), std::string::npos);
    EXPECT_EQ(first, second);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(scalar(u"PRAGMA user_version"_s), SqlValue(qint64(1)));
}

// A version-1 table without a key on id can hold two rules with one id; each
// row keeps its own rule, and a dropped row leaves the links its twin still needs.
TEST_F(UpgradeTest, RowsSharingAnIdKeepTheirOwnRules)
{
    raw(u"CREATE TABLE profiles (id INTEGER NOT NULL PRIMARY KEY, label TEXT NOT NULL)"_s);
    raw(u"CREATE TABLE rules (id INTEGER NOT NULL, value TEXT)"_s);
    raw(u"CREATE TABLE profile_rule_mapping (id TEXT NOT NULL, profile_id INTEGER NULL, rule_id INTEGER NOT NULL, "
        u"scene TEXT NULL, \"order\" TEXT NULL, PRIMARY KEY (id))"_s);
    raw(u"PRAGMA user_version = 1"_s);
    addRule(1, text("DOMAIN,a.example,DIRECT"));
    addRule(1, text("DOMAIN,b.example,REJECT"));
    addRule(2, text("DOMAIN,c.example,DIRECT"));
    addRule(2, text("MATCH"));
    addLink(u"1"_s, {}, 1, {}, text("a0"));
    addLink(u"2"_s, {}, 2, {}, text("a1"));
    open();
    closeDb();
    EXPECT_EQ(rows(u"SELECT id, rule_action, content, rule_target FROM rules ORDER BY rowid"_s),
              (QList<QList<SqlValue>>{{qint64(1), text("DOMAIN"), text("a.example"), text("DIRECT")},
                                      {qint64(1), text("DOMAIN"), text("b.example"), text("REJECT")},
                                      {qint64(2), text("DOMAIN"), text("c.example"), text("DIRECT")}}));
    EXPECT_EQ(rows(u"SELECT rule_id FROM profile_rule_mapping ORDER BY rule_id"_s),
              (QList<QList<SqlValue>>{{qint64(1)}, {qint64(2)}}));
}

TEST_F(UpgradeTest, RenewsOrderKeysReversingTheOldOrder)
{
    makeVersionOne();
    for (int i = 1; i <= 3; ++i) {
        addRule(i, text("DOMAIN,x.example,DIRECT"));
        addLink(u"5_%1_added"_s.arg(i), qint64(5), i, text("added"), QString::number(i));
    }
    open();
    closeDb();
    EXPECT_EQ(rows(u"SELECT rule_id, \"order\" FROM profile_rule_mapping ORDER BY \"order\""_s),
              (QList<QList<SqlValue>>{{qint64(3), text("a0")}, {qint64(2), text("a1")}, {qint64(1), text("a2")}}));
}

TEST_F(UpgradeTest, RulesTableAlreadySplitOrMissing)
{
    // Already split: rows unchanged, no index added.
    makeVersionOne(false);
    raw(RulesTable().createTableSql());
    raw(u"INSERT INTO rules (id, rule_action, content) VALUES (7, 'GEOIP', 'CN')"_s);
    open();
    closeDb();
    EXPECT_EQ(rows(u"SELECT id, rule_action, content FROM rules"_s),
              (QList<QList<SqlValue>>{{qint64(7), text("GEOIP"), text("CN")}}));
    EXPECT_FALSE(schemaNames().contains(u"idx_rule_target"_s));

    // No rules table at all: the version-2 table, still without the index.
    QFile::remove(path());
    makeVersionOne(false);
    open();
    closeDb();
    EXPECT_TRUE(ruleColumns().contains(u"rule_action"_s));
    EXPECT_FALSE(schemaNames().contains(u"idx_rule_target"_s));
}

// Version 2's core matched the global rules by key descending; the upgrade
// turns the keys once, in the opening transaction, so that reading them
// ascending matches the same. A failure inside it leaves every key and the
// version as they were, and the next start tries again.
TEST_F(UpgradeTest, TurnsTheGlobalKeysOnceSoTheyMatchAsBefore)
{
    const QStringList written{u"DOMAIN,ads.example.com,REJECT"_s, u"DOMAIN-SUFFIX,example.com,DIRECT"_s,
                              u"MATCH,GLOBAL"_s, u"GEOIP,CN,DIRECT"_s};
    const QStringList unkeyed{u"DOMAIN,late.example,DIRECT"_s};
    writeVersionTwoRules(path(), written, unkeyed);
    raw(u"INSERT INTO profile_rule_mapping VALUES ('5_9_added', 5, 9, 'added', 'Zz')"_s);
    const auto links = [this] { return rows(u"SELECT id, \"order\" FROM profile_rule_mapping ORDER BY id"_s); };
    const auto before = links();

    raw(u"CREATE TRIGGER boom BEFORE UPDATE ON profile_rule_mapping BEGIN SELECT RAISE(ABORT, 'boom'); END"_s);
    EXPECT_THROW(open(), SqliteException);
    closeDb();
    EXPECT_EQ(links(), before);
    EXPECT_EQ(scalar(u"PRAGMA user_version"_s), SqlValue(qint64(2)));
    raw(u"DROP TRIGGER boom"_s);

    const QStringList matched = written + unkeyed;
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        QStringList shown;
        for (const Rule& rule : wait(db().rulesDao().queryGlobalAddedRules().get()))
            shown.append(rule.rawValue());
        EXPECT_EQ(shown, matched);
        QStringList forTheCore;
        for (const Rule& rule : wait(db().rulesDao().queryAddedRules(5).get()))
            forTheCore.append(rule.rawValue());
        EXPECT_EQ(forTheCore.mid(0, matched.size()), matched);
        closeDb();
        EXPECT_EQ(scalar(u"PRAGMA user_version"_s), SqlValue(qint64(3)));
        EXPECT_EQ(scalar(u"SELECT \"order\" FROM profile_rule_mapping WHERE id = '5_9_added'"_s), text("Zz"))
            << "only the global links are turned";
    }
}

} // namespace
} // namespace tovra::testing
