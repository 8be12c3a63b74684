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
    EXPECT_EQ(scalar(u"PRAGMA user_version"_s), SqlValue(qint64(Database::kSchemaVersion)));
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
    EXPECT_EQ(scalar(u"PRAGMA user_version"_s), SqlValue(qint64(Database::kSchemaVersion)));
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
        EXPECT_EQ(scalar(u"PRAGMA user_version"_s), SqlValue(qint64(Database::kSchemaVersion)));
        EXPECT_EQ(scalar(u"SELECT \"order\" FROM profile_rule_mapping WHERE id = '5_9_added'"_s), text("Zz"))
            << "only the global links are turned";
    }
}

// Every older build writes version 2 back when it opens a file (its own
// version), so the version cannot say whether the keys were turned: the
// turn is marked where no older build writes, and made once per file. A
// downgrade and a second update then leave the list as this client matched
// it last, whoever wrote the file first: a build that read the keys
// descending, the build that turned them before the mark existed (version 3,
// no mark), or this one.
TEST_F(UpgradeTest, ADowngradeAndASecondUpdateLeaveTheListAsThisClientMatchedIt)
{
    const QStringList lines{u"DOMAIN,ads.example.com,REJECT"_s, u"DOMAIN-SUFFIX,example.com,DIRECT"_s,
                            u"MATCH,GLOBAL"_s, u"GEOIP,CN,DIRECT"_s};
    // The lines keyed ascending, as this client reads them, on a file of
    // the given version.
    const auto writeAscending = [this, &lines](int version) {
        const QStringList keys = indexing().generateNKeysBetween(int(lines.size()));
        wait(db().run<int>([&](SqlConnection& c) {
            for (qsizetype i = 0; i < lines.size(); ++i) {
                Rule rule = Rule::parse(lines[i]);
                upsert(c, db().rules, toCompanion(rule));
                upsert(c, db().profileRuleLinks,
                       toCompanion(ProfileRuleLink{std::nullopt, rule.id, std::nullopt, keys[i]}));
            }
            c.setUserVersion(version);
            return 0;
        }));
        closeDb();
    };
    const struct {
        const char* name;
        std::function<void()> write;
    } files[] = {
        {"written by a build that read the keys descending", [&] { writeVersionTwoRules(path(), lines); }},
        {"turned by the build before the mark",
         [&] {
             writeAscending(3);
             raw(u"PRAGMA application_id = 0"_s);
         }},
        {"made by this client", [&] { writeAscending(Database::kSchemaVersion); }},
    };
    const auto shown = [this] {
        QStringList out;
        for (const Rule& rule : wait(db().rulesDao().queryGlobalAddedRules().get()))
            out.append(rule.rawValue());
        closeDb();
        return out;
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        QFile::remove(path());
        file.write();
        EXPECT_EQ(shown(), lines) << "the first start";
        for (int downgrade = 1; downgrade <= 2; ++downgrade) {
            SCOPED_TRACE(downgrade);
            // What an older build leaves after it opened the file.
            raw(u"PRAGMA user_version = 2"_s);
            EXPECT_EQ(shown(), lines);
            EXPECT_EQ(scalar(u"PRAGMA user_version"_s), SqlValue(qint64(Database::kSchemaVersion)));
            EXPECT_EQ(scalar(u"PRAGMA application_id"_s), SqlValue(qint64(Database::kKeysTurnedMark)));
        }
    }
}

// The turn is one statement over the whole table, whatever its size, and
// gives the keys the client gives a list of that length ("a0" to "az",
// "b00" to "bzz", then "c000"...), in the order the old core matched them.
TEST_F(UpgradeTest, TheTurnKeysAListOfAnyLengthAsTheClientKeysIt)
{
    constexpr int kLinks = 62 + 62 * 62 + 100;
    const QStringList keys = indexing().generateNKeysBetween(kLinks);
    ASSERT_EQ(keys.at(62 + 62 * 62), u"c000"_s);
    {
        SqlConnection c(path());
        c.open();
        c.execute(db().profileRuleLinks.createTableSql());
        c.execute(u"BEGIN"_s);
        // The old keys descend with the row id, so the first row was matched
        // first.
        for (int i = 0; i < kLinks; ++i)
            c.execute(u"INSERT INTO profile_rule_mapping (id, profile_id, rule_id, scene, \"order\") "
                      u"VALUES (?, NULL, ?, NULL, ?)"_s,
                      {QString::number(i), qint64(i), keys.at(kLinks - 1 - i)});
        c.execute(u"COMMIT"_s);
        c.setUserVersion(2);
    }
    open();
    closeDb();
    QStringList turned;
    for (const auto& row : rows(u"SELECT \"order\" FROM profile_rule_mapping ORDER BY rowid"_s))
        turned.append(std::get<QString>(row.front()));
    EXPECT_EQ(turned, keys);
}

} // namespace
} // namespace tovra::testing
