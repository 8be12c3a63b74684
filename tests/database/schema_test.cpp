/*
 * What opening a database file does to its schema: a new file gets all tables and indexes, and one
 * at the current version or later keeps its own. The file is opened by the first operation, so the
 * tests run one that does nothing and then look at the result with raw SQL on a separate
 * connection. Files that need preparing are written before that first operation.
 */
#include "db_fixture.h"

#include <QFile>
#include <QTimer>

namespace tovra::testing {
namespace {

using namespace Qt::StringLiterals;

// Six tables, then four indexes, in the order they are created. The order counts, because the
// names read from sqlite_master are compared as a list.
const QStringList kEntities{u"profiles"_s,
                            u"scripts"_s,
                            u"rules"_s,
                            u"profile_rule_mapping"_s,
                            u"proxy_groups"_s,
                            u"icon_records"_s,
                            u"idx_rule_target"_s,
                            u"idx_profile_scene_order"_s,
                            u"idx_profile_name_order"_s,
                            u"last_accessed_url"_s};

using SchemaTest = DbTest;

TEST_F(SchemaTest, NewFileGetsTenEntitiesInOrderAndTheCurrentVersionPrivately)
{
    wait(db().run<int>([](SqlConnection&) { return 0; }));
    EXPECT_EQ(schemaNames(), kEntities);
    EXPECT_EQ(scalar(u"PRAGMA user_version"_s), SqlValue(qint64(Database::kSchemaVersion)));
    EXPECT_EQ(scalar(u"PRAGMA application_id"_s), SqlValue(qint64(Database::kKeysTurnedMark)))
        << "a new file's keys read ascending from the start";
    EXPECT_EQ(scalar(u"SELECT sql FROM sqlite_master WHERE name = 'idx_profile_scene_order'"_s),
              text("CREATE INDEX idx_profile_scene_order ON profile_rule_mapping (profile_id, scene, \"order\")"));
    EXPECT_EQ(scalar(u"SELECT sql FROM sqlite_master WHERE name = 'idx_rule_target'"_s),
              text("CREATE INDEX idx_rule_target ON rules (rule_target)"));
    EXPECT_EQ(scalar(u"SELECT sql FROM sqlite_master WHERE name = 'idx_profile_name_order'"_s),
              text("CREATE INDEX idx_profile_name_order ON proxy_groups (profile_id, name, \"order\")"));
    EXPECT_EQ(scalar(u"SELECT sql FROM sqlite_master WHERE name = 'last_accessed_url'"_s),
              text("CREATE INDEX last_accessed_url ON icon_records (last_accessed, url)"));
    // No read or write permission may remain for the group or for others; the masked bits must
    // come out empty.
    EXPECT_EQ(QFile::permissions(path())
                  & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    // An INTEGER id is SQLite's row id; the key is a table constraint.
    EXPECT_EQ(
        scalar(u"SELECT sql FROM sqlite_master WHERE name = 'rules'"_s),
        text("CREATE TABLE \"rules\" (\"id\" INTEGER NOT NULL, \"rule_action\" TEXT NOT NULL, \"content\" TEXT NULL, "
             "\"rule_target\" TEXT NULL, \"rule_provider\" TEXT NULL, \"sub_rule\" TEXT NULL, \"no_resolve\" INTEGER "
             "NOT NULL DEFAULT 0 CHECK (\"no_resolve\" IN (0, 1)), \"src\" INTEGER NOT NULL DEFAULT 0 CHECK (\"src\" "
             "IN (0, 1)), PRIMARY KEY (\"id\"))"));
}

// What a new file holds, and what the query layer knows of each column
// (which decides what a write must give), as one text.
QString schemaDump(const QList<QList<SqlValue>>& master, const Database& db)
{
    QString out;
    for (const auto& row : master) {
        // SQLite lists the index it makes for a TEXT primary key with no SQL, so that NULL is
        // written out as a word.
        for (const auto& v : row)
            out += (std::holds_alternative<QString>(v) ? std::get<QString>(v) : u"NULL"_s) + u'\n';
        out += u'\n';
    }
    const TableInfo* tables[] = {&db.profiles,         &db.scripts,     &db.rules,
                                 &db.profileRuleLinks, &db.proxyGroups, &db.iconRecords};
    for (const TableInfo* t : tables) {
        out += t->createTableSql() + u'\n';
        // All eight arguments are strings, numbers included, so that one arg() call fills every
        // place in a single pass. With chained calls, a "%1" inside a default or constraint would
        // be taken for a place to fill.
        for (const auto& c : t->columns())
            out += u"  %1 %2 type=%3 nullable=%4 required=%5 default=%6 constraint=%7 converted=%8\n"_s.arg(
                c.name, c.fieldName, QString::number(int(c.type)), QString::number(c.nullable),
                QString::number(c.requiredAtInsert), c.defaultSql, c.constraintSql, QString::number(c.hasConverter));
        out += u"  primary key "_s + t->primaryKey() + u'\n';
    }
    return out;
}

// A file written by one build must read in every other: the schema changes
// only with a schema upgrade.
TEST_F(SchemaTest, NewFileSchemaIsExactlyTheStoredOne)
{
    wait(db().run<int>([](SqlConnection&) { return 0; }));
    // The text must match the stored file byte for byte, so a change to the layout of the dump
    // fails just like a change to the schema.
    const QString dump =
        schemaDump(rows(u"SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY rowid"_s), db());
    QFile stored(QStringLiteral(QT_TESTCASE_SOURCEDIR "/data/database_schema.txt"));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(dump.toStdString(), stored.readAll().toStdString());
}

TEST_F(SchemaTest, ExistingVersionsOpenWithoutSchemaChanges)
{
    struct Case {
        int version;
    };
    // A file one version ahead is opened as well, and its version is set back to the current one.
    for (int version : {Database::kSchemaVersion, Database::kSchemaVersion + 1}) {
        SCOPED_TRACE(version);
        // The previous round closed the database, so removing the file here lets db() open the new
        // one.
        QFile::remove(path());
        // With just this table in the file, any table or index created on opening would show in
        // the list of names.
        raw(u"CREATE TABLE marker (x INTEGER)"_s);
        raw(u"PRAGMA user_version = %1"_s.arg(version));
        raw(u"PRAGMA application_id = %1"_s.arg(Database::kKeysTurnedMark));
        wait(db().run<int>([](SqlConnection&) { return 0; }));
        closeDb();
        EXPECT_EQ(schemaNames(), QStringList{u"marker"_s});
        EXPECT_EQ(scalar(u"PRAGMA user_version"_s), SqlValue(qint64(Database::kSchemaVersion)));
    }
}

// Another connection finishing a write holds the file for a moment at
// start-up: the database waits for it instead of failing the run.
TEST_F(SchemaTest, OpensWhileAnotherConnectionHoldsTheLockBriefly)
{
    SqlConnection holder(path());
    holder.open();
    holder.execute(u"BEGIN EXCLUSIVE"_s);
    holder.execute(u"CREATE TABLE held (x INTEGER)"_s);
    // The commit runs from this thread's event loop, which wait() keeps going. Its one second is
    // well within the 20 seconds wait() allows.
    QTimer::singleShot(1000, [&] { holder.execute(u"COMMIT"_s); });
    wait(db().run<int>([](SqlConnection&) { return 0; }));
    closeDb();
    EXPECT_EQ(scalar(u"PRAGMA user_version"_s), SqlValue(qint64(Database::kSchemaVersion)));
    // The file already holds a table by the time the database gets in, yet its version is still 0,
    // so the full schema is created beside it.
    EXPECT_TRUE(schemaNames().contains(u"held"_s));
    EXPECT_TRUE(schemaNames().contains(u"rules"_s));
}

TEST_F(SchemaTest, TableDescriptionsCompareByTableAndAlias)
{
    const ProxyGroupsTable a, b;
    const auto excluded = a.createAlias(u"excluded"_s);
    EXPECT_EQ(a, b);
    // Equal descriptions must hash alike, or a hash container would treat two objects for one
    // table as different keys.
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_FALSE(a == excluded);
    EXPECT_FALSE(a == static_cast<const TableInfo&>(ScriptsTable()));
    // Alias and column are quoted separately; quoted as one, "excluded.name" would be a single
    // identifier.
    EXPECT_EQ(excluded.col(u"name"_s).sql, u"\"excluded\".\"name\""_s);
}

} // namespace
} // namespace tovra::testing
