/*
 * Runs the settings migration on a store in a temporary home directory and checks what it returns
 * and what it leaves behind: the store text, database rows, copied files and the old texts kept in
 * protected storage. Each migrate() call opens the store file anew and builds a new Migration, so
 * two calls in one test act as two program starts, while the secrets and the open database carry
 * over. Failures are brought in through the restore step, the fake storage or a store path that
 * cannot be written. The checks read the disk again instead of asking the objects under test.
 */
#include "common/file_ext.h"
#include "common/preferences_store.h"
#include "database/database.h"
#include "database/sql_connection.h"
#include "migration/migration.h"
#include "migration/old_settings.h"
#include "platform/protected_storage/sealed_file_storage.h"
#include "support/fake_protected_storage.h"
#include "support/file_checks.h"
#include "support/run_task.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tovra {
namespace {

using namespace Qt::StringLiterals;
using test::runTask;
using testing::filesHolding;
using testing::modeOf;

// Tests copy from this source folder into the temporary home directory, so a migration does not
// change the fixtures themselves.
const QString fixtures = QStringLiteral(QT_TESTCASE_SOURCEDIR "/data/migration");

// A file that cannot be opened reads as empty, just like an empty one. Where the difference
// matters the tests ask QFile::exists as well.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the parent folders first and replaces old content. It must return void for ASSERT_TRUE,
// which on failure leaves only this helper.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Keeps the folder structure: "profiles/shared.yaml" below the source lands at
// "profiles/shared.yaml" below the target.
void copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        writeFile(to + "/" + QDir(from).relativeFilePath(path), readFile(path));
    }
}

// A store text with the given keys, each value a JSON text or a number.
QByteArray storeText(const Json& values) { return QByteArray::fromStdString(values.dump()); }

// The co_return is never reached, but it makes this function a coroutine. The exception is
// therefore kept in the task and comes out where the task is awaited, as from a real database
// call, and not at the call itself.
QCoro::Task<void> refuseBatch(MigrationData)
{
    throw std::runtime_error("database is locked");
    co_return;
}

// A home directory "home" inside a folder of its own, so that a path leaving
// the home directory still lands somewhere the test sees.
class MigrationTest : public ::testing::Test {
protected:
    // Has to stay the first member: the paths below are initialised from it in declaration order,
    // and the store and database are destroyed before the folder is removed.
    QTemporaryDir root;
    QString home = root.path() + "/home";
    QString prefsPath = home + "/shared_preferences.json";
    QString dbPath = home + "/database.sqlite";
    FakeProtectedStorage secrets;
    std::unique_ptr<PreferencesStore> store;
    std::unique_ptr<Database> db;

    void SetUp() override { QDir().mkpath(home); }

    // Opened on first use, so a missing file at dbPath proves that no batch reached the database.
    Database& database()
    {
        if (!db)
            db = std::make_unique<Database>(dbPath);
        return *db;
    }
    // Captures the fixture and not a Database, so making this function does not create the
    // database file yet.
    Migration::RestoreRows intoDatabase()
    {
        return [this](MigrationData d) {
            return database().restore(d.profiles, d.scripts, d.rules, d.links, d.proxyGroups);
        };
    }
    // An empty restore function stands for the real database. The store stays owned by the fixture
    // because Migration gets only a pointer to it.
    Config migrate(Migration::RestoreRows restore = {})
    {
        store = PreferencesStore::open(prefsPath);
        Migration m(store.get(), secrets, home, restore ? std::move(restore) : intoDatabase());
        return runTask(m.migrationIfNeeded());
    }
    // Gives the exception's text, or an empty string when the migration went through, so a
    // comparison with the expected text also fails if nothing was thrown.
    std::string migrationError(Migration::RestoreRows restore = {})
    {
        try {
            migrate(std::move(restore));
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }
    Json stored() const
    {
        const QByteArray text = readFile(prefsPath);
        return Json::parse(text.constBegin(), text.constEnd());
    }
    // "config" is a JSON text inside the JSON store, so it is parsed a second time.
    Json storedConfig() const { return Json::parse(stored().at("config").get<std::string>()); }
    // Reads through a connection of its own. Without a database file it returns no rows and does
    // not open one, as opening could create the file whose absence other checks rely on.
    QList<QList<SqlValue>> rows(const QString& sql) const
    {
        QList<QList<SqlValue>> out;
        if (!QFile::exists(dbPath))
            return out;
        SqlConnection c(dbPath);
        c.open();
        c.select(sql, {}, [&](const SqlRow& r) {
            QList<SqlValue> row;
            for (int i = 0; i < r.columnCount(); ++i)
                row.append(r.value(i));
            out.append(row);
        });
        return out;
    }
    // Every stored row, in a fixed order.
    QList<QList<SqlValue>> allRows() const
    {
        QList<QList<SqlValue>> out;
        for (const auto& t : {u"profiles"_s, u"scripts"_s, u"rules"_s, u"profile_rule_mapping"_s})
            out += rows(u"SELECT * FROM %1 ORDER BY id"_s.arg(t));
        return out;
    }
    // Gives 0 both for an empty table and for a missing database file.
    qint64 count(const QString& table) const
    {
        const auto r = rows(u"SELECT count(*) FROM %1"_s.arg(table));
        return r.isEmpty() ? 0 : std::get<qint64>(r.front().front());
    }
};

// The layouts that convert nothing: what is read, what is written.
TEST_F(MigrationTest, VersionsWithoutOldData)
{
    // One key this version knows and one it does not, to tell what survives the rewrite.
    const Json newer = Json::parse(R"({"overrideDns":true,"futureSection":{"x":1}})");
    struct Case {
        const char* name;
        std::optional<Json> store; // none: no store file
        bool overrideDns;
        bool written;
    };
    const Case cases[] = {
        {"first run", std::nullopt, false, true},
        {"version 1 without settings", Json{{"version", 1}}, false, false},
        {"version 1", Json{{"version", 1}, {"config", R"({"overrideDns":true})"}}, true, false},
        {"version 2", Json{{"version", 2}, {"config", newer.dump()}}, true, true},
        {"version 7", Json{{"version", 7}, {"config", newer.dump()}}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the store and the secrets of the case before are cleared
        // first.
        QFile::remove(prefsPath);
        secrets.values.clear();
        if (c.store)
            writeFile(prefsPath, storeText(*c.store));
        const QByteArray before = readFile(prefsPath);

        const Config config = migrate();
        EXPECT_EQ(config.overrideDns, c.overrideDns);
        EXPECT_FALSE(QFile::exists(dbPath)); // the database is not touched
        if (!c.written) {
            EXPECT_EQ(readFile(prefsPath), before);
            continue;
        }
        // Holds for versions 2 and 7 as well: a higher number is brought down to 1.
        EXPECT_EQ(stored().at("version"), 1);
        // Saved again as this version knows it (the original is kept aside).
        EXPECT_EQ(storedConfig(), toJson(config));
        EXPECT_FALSE(storedConfig().contains("futureSection"));
        // On a first run there is no original text to keep aside.
        if (c.store) {
            EXPECT_EQ(secrets.get(Migration::configBackupName),
                      QByteArray::fromStdString(c.store->at("config").get<std::string>()));
        }
    }
}

TEST_F(MigrationTest, AVersionOneValueThatCannotBeReadStopsUnlessItIsTheOldLayout)
{
    // Three kinds of damage: a known key with a wrong type, a text that is not JSON, and JSON that
    // is not an object. They give the same message, and the store stays byte for byte the same.
    for (const char* config : {R"({"overrideDns":"yes"})", "not json", R"([1,2])"}) {
        writeFile(prefsPath, storeText({{"version", 1}, {"config", config}}));
        const QByteArray before = readFile(prefsPath);
        EXPECT_EQ(migrationError(), Migration::damagedText.toStdString()) << config;
        EXPECT_EQ(readFile(prefsPath), before);
    }
    // The old layout stored under version 1 (text ids) has "proxiesStyle": it
    // migrates.
    writeFile(
        prefsPath,
        storeText(
            {{"version", 1},
             {"config",
              R"({"proxiesStyle":{"type":"list"},"currentProfileId":"a","rules":[{"id":"a","value":"MATCH,DIRECT"}]})"}}));
    const Config config = migrate();
    EXPECT_EQ(config.proxiesStyleProps.type, ProxiesType::list);
    EXPECT_EQ(count(u"rules"_s), 1);
    EXPECT_EQ(stored().at("version"), 1);
}

TEST_F(MigrationTest, OldLayoutMovesToTheDatabaseAndTheCurrentSettings)
{
    copyTree(fixtures + "/old_layout", home);
    // Lies one level above home, where an old id such as "../../x" would lead from
    // "home/profiles". Its text must not turn up anywhere in home.
    writeFile(root.path() + "/x.yaml", "outside the home directory\n");
    // Both old texts are taken before migrate(), which replaces the store they are read from.
    const Json oldConfig = Json::parse(stored().at("config").get<std::string>());
    const QByteArray oldClash = QByteArray::fromStdString(stored().at("clash_config").get<std::string>());

    const Config config = migrate();

    // Sections under their new names; the core overrides from "clash_config".
    EXPECT_TRUE(config.appSettingProps.autoLaunch);
    EXPECT_FALSE(config.appSettingProps.minimizeOnExit);
    EXPECT_EQ(config.appSettingProps.restoreStrategy, RestoreStrategy::override);
    EXPECT_EQ(config.proxiesStyleProps.type, ProxiesType::list);
    EXPECT_TRUE(config.vpnProps.accessControlProps.enable);
    EXPECT_EQ(config.vpnProps.accessControlProps.mode, AccessControlMode::acceptSelected);
    EXPECT_EQ(config.patchClashConfig.mixedPort, 7999);
    EXPECT_EQ(config.patchClashConfig.tun.device, u"utun9"_s);
    ASSERT_TRUE(config.davProps);
    EXPECT_EQ(config.davProps->password, u"dav-secret-7731"_s);

    // One write: settings, version 1, no "clash_config", other keys kept.
    const Json after = stored();
    EXPECT_EQ(after.at("version"), 1);
    EXPECT_FALSE(after.contains("clash_config"));
    EXPECT_FALSE(after.contains(Migration::idsKey.toStdString()));
    EXPECT_EQ(after.at("gateway_base_url"), "https://gw.example");
    // Read together with the protected storage, because the WebDAV password is kept there and not
    // in the stored text.
    EXPECT_EQ(Config::realFromJson(storedConfig(), secrets), config);
    // The old texts are kept aside.
    EXPECT_EQ(secrets.get(Migration::configBackupName), QByteArray::fromStdString(oldConfig.dump()));
    EXPECT_EQ(secrets.get(Migration::clashConfigBackupName), oldClash);

    // Rows: four profiles (one without an id skipped), the script with
    // content, global and added rules, their links.
    EXPECT_EQ(count(u"profiles"_s), 4);
    EXPECT_EQ(count(u"scripts"_s), 1);
    // Three global rules and one added rule make 4. The 5 links are the three global ones, one
    // added and one disabled.
    EXPECT_EQ(count(u"rules"_s), 4);
    EXPECT_EQ(count(u"profile_rule_mapping"_s), 5);
    // The new ids are not known beforehand, so rows and files are found through the profile
    // labels.
    QHash<QString, qint64> profileIds;
    for (const auto& r : rows(u"SELECT label, id FROM profiles"_s))
        profileIds.insert(std::get<QString>(r[0]), std::get<qint64>(r[1]));
    EXPECT_EQ(config.currentProfileId, profileIds.value(u"Script that was skipped"_s));

    // Profile files copied under the new ids, private; none made up for a
    // missing one, nothing taken from outside "profiles".
    const auto profileFile = [&](const QString& label) {
        return home + u"/profiles/%1.yaml"_s.arg(profileIds.value(label));
    };
    // The old file is still there to compare with: the migration copies it and does not move it.
    EXPECT_EQ(readFile(profileFile(u"Shares its id with a rule"_s)), readFile(home + "/profiles/shared.yaml"));
    EXPECT_EQ(modeOf(profileFile(u"Shares its id with a rule"_s)), 0600u);
    EXPECT_TRUE(QFile::exists(profileFile(u"Script that was skipped"_s)));
    EXPECT_FALSE(QFile::exists(profileFile(u"Without a file"_s)));
    EXPECT_FALSE(QFile::exists(profileFile(u"Id that is a path"_s)));
    EXPECT_TRUE(filesHolding(home, u"outside the home directory"_s).isEmpty());
    const qint64 scriptId = std::get<qint64>(rows(u"SELECT id FROM scripts"_s).front().front());
    const QString scriptFile = home + u"/scripts/%1.js"_s.arg(scriptId);
    EXPECT_EQ(readFile(scriptFile), "function main(config) { return config; }");
    EXPECT_EQ(modeOf(scriptFile), 0600u);

    // The next start only reads.
    const QByteArray settled = readFile(prefsPath);
    // With version 1 stored, the second run must return the same settings and leave the store and
    // the rows unchanged.
    const auto settledRows = allRows();
    EXPECT_EQ(migrate(), config);
    EXPECT_EQ(readFile(prefsPath), settled);
    EXPECT_EQ(allRows(), settledRows);
}

TEST_F(MigrationTest, NoPlainFileHoldsTheOldWebDavPassword)
{
    copyTree(fixtures + "/old_layout", home);
    // Uses the real sealed storage with its files inside home and its key outside, so the search
    // below covers the sealed files too. migrate() is tied to the fake storage, hence the separate
    // Migration.
    platform::SealedFileStorage sealed(root.path() + "/key", home + "/secrets");
    store = PreferencesStore::open(prefsPath);
    Migration m(store.get(), sealed, home, intoDatabase());
    const Config config = runTask(m.migrationIfNeeded());
    ASSERT_TRUE(config.davProps);
    // Closes the database first, so the search sees its files as they are left on disk.
    db.reset();
    EXPECT_EQ(filesHolding(home, u"dav-secret-7731"_s), QStringList());
    // Still there for the next start.
    EXPECT_EQ(Config::realFromJson(storedConfig(), sealed).davProps->password, u"dav-secret-7731"_s);
}

TEST_F(MigrationTest, ARefusedBatchLeavesTheSettingsAsTheyWere)
{
    copyTree(fixtures + "/old_layout", home);
    const Json before = stored();

    EXPECT_EQ(migrationError(&refuseBatch), "database is locked");
    const Json after = stored();
    // Only the two old texts are compared, not the whole store, since an interrupted run may leave
    // its table of ids there.
    for (const char* key : {"config", "clash_config"})
        EXPECT_EQ(after.at(key).get<std::string>(), before.at(key).get<std::string>()) << key;
    // Without a version the next start still takes the store for the old layout and migrates it.
    EXPECT_FALSE(after.contains("version"));

    const Config config = migrate();
    EXPECT_EQ(config.patchClashConfig.mixedPort, 7999);
    EXPECT_EQ(count(u"profiles"_s), 4);
    EXPECT_EQ(stored().at("version"), 1);
    // Kept once: the backup still holds the first text.
    EXPECT_EQ(secrets.puts, 3); // config, clash_config, the WebDAV password
}

// The batch went in, then the preferences could not be written: the next
// start migrates again and ends with the same rows, not a second set.
TEST_F(MigrationTest, AMigrationRunAgainAfterAFailedSaveGivesTheSameRows)
{
    copyTree(fixtures + "/old_layout", home);
    QByteArray prefsAtBatch;
    // Not a coroutine itself: it calls restore(), spoils the store path and hands the task on, so
    // the batch succeeds and only the later save fails.
    const auto failSaveAfterBatch = [&](MigrationData d) -> QCoro::Task<void> {
        auto restoring = database().restore(d.profiles, d.scripts, d.rules, d.links, d.proxyGroups);
        // A folder in the store file's place: no write can replace it.
        prefsAtBatch = readFile(prefsPath);
        QFile::remove(prefsPath);
        QDir().mkdir(prefsPath);
        return restoring;
    };
    EXPECT_EQ(migrationError(failSaveAfterBatch),
              "The settings could not be migrated: the preferences cannot be written.");
    // Clears the blocked path and puts the text back, as if the program had stopped between the
    // batch and the save.
    QDir().rmdir(prefsPath);
    writeFile(prefsPath, prefsAtBatch);
    EXPECT_FALSE(stored().contains("version"));
    const auto firstRows = allRows();
    // Makes sure the first batch really went in; otherwise the comparison below could pass with
    // two empty lists.
    ASSERT_EQ(count(u"profiles"_s), 4);

    migrate();
    EXPECT_EQ(allRows(), firstRows);
    EXPECT_EQ(stored().at("version"), 1);
    EXPECT_FALSE(stored().contains(Migration::idsKey.toStdString()));
}

TEST_F(MigrationTest, AValueOfTheWrongKindFailsClearlyAndTouchesNothing)
{
    // "where" is the part of the message that names the bad value by its path, with list positions
    // counted from 0. The last case names the whole profile, although only its label is wrong.
    struct Case {
        const char* config;
        const char* where;
    };
    const Case cases[] = {
        {R"({"profiles":"p1"})", "\"profiles\" is not a list"},
        {R"({"rules":{"id":"r"}})", "\"rules\" is not a list"},
        {R"({"rules":[{"id":7,"value":"MATCH,DIRECT"}]})", "\"rules[0].id\" is not a text"},
        {R"({"rules":["MATCH,DIRECT"]})", "\"rules[0]\" is not an object"},
        {R"({"rules":[{"id":"r","value":["MATCH"]}]})", "\"rules[0].value\" is not a text"},
        {R"({"appSetting":3})", "\"appSetting\" is not an object"},
        {R"({"accessControl":[]})", "\"accessControl\" is not an object"},
        {R"({"scriptProps":"none"})", "\"scriptProps\" is not an object"},
        {R"({"profiles":[{"id":"p","autoUpdateDuration":1,"overwrite":[]}]})",
         "\"profiles[0].overwrite\" is not an object"},
        {R"({"profiles":[{"id":"p","autoUpdateDuration":1,"overwrite":{"standardOverwrite":{"addedRules":[{"id":1}]}}}]})",
         "\"profiles[0].overwrite.standardOverwrite.addedRules[0].id\" is not a text"},
        {R"({"profiles":[{"id":"p","autoUpdateDuration":1,"overwrite":{"scriptOverwrite":true}}]})",
         "\"profiles[0].overwrite.scriptOverwrite\" is not an object"},
        {R"({"profiles":[{"id":"p","label":5,"autoUpdateDuration":1}]})", "\"profiles[0]\" is no profile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        // A valid "clash_config" stands beside each bad value, to show that it is not taken over
        // on its own.
        writeFile(prefsPath, storeText({{"config", c.config}, {"clash_config", R"({"mixed-port":1})"}}));
        const QByteArray before = readFile(prefsPath);
        const std::string error = migrationError();
        EXPECT_NE(error.find(c.where), std::string::npos) << error;
        EXPECT_EQ(readFile(prefsPath), before);
        // The wrong kind is noticed before the batch and before any script file, so neither the
        // database nor the folder exists.
        EXPECT_FALSE(QFile::exists(dbPath));
        EXPECT_FALSE(QFile::exists(home + "/scripts"));
    }
}

TEST_F(MigrationTest, NoStoreGivesTheDefaultsAndWritesNothing)
{
    // Built directly, because migrate() would open a store. The refusing restore step would make
    // the test fail if a batch were run after all.
    Migration m(nullptr, secrets, home, &refuseBatch);
    EXPECT_EQ(runTask(m.migrationIfNeeded()), defaultConfig());
    EXPECT_EQ(m.storedVersion(), 0);
    EXPECT_TRUE(QDir(home).isEmpty());
}

TEST_F(MigrationTest, OldTextsThatCannotBeKeptStopTheMigrationBeforeAnyWrite)
{
    copyTree(fixtures + "/old_layout", home);
    const QByteArray before = readFile(prefsPath);
    // The old texts have to be kept aside first. When that fails, neither the batch nor the
    // rewrite of the store may follow, so the old layout is still whole for the next start.
    secrets.failPuts = true;
    EXPECT_NE(migrationError().find("protected storage"), std::string::npos);
    EXPECT_EQ(readFile(prefsPath), before);
    EXPECT_FALSE(QFile::exists(dbPath));
}

} // namespace
} // namespace tovra
