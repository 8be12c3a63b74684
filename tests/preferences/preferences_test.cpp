/*
 * Checks that settings survive on disk and that a saved password stays out of the settings file,
 * working in a temporary folder made anew for each test. Two byte helpers read and plant raw
 * files, and opening the same path again shows what was really written, not just held in memory.
 * One fixture gives only a path, so its tests open the store themselves; the other builds the
 * preferences over an open store and a fake secret storage. A config is split between file and
 * secret storage by saveConfig and joined again by Config::realFromJson.
 */
#include "common/preferences_store.h"
#include "models/config.h"
#include "platform/protected_storage/sealed_file_storage.h"
#include "preferences/preferences.h"
#include "support/fake_protected_storage.h"
#include "support/file_checks.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace tovra {
namespace {

using testing::filesHolding;
using testing::modeOf;

QByteArray readFile(const QString& path)
{
    // A file that cannot be opened reads as empty bytes, the same as an empty file.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // ASSERT_TRUE needs a void function and leaves only this helper, so the calling test goes on
    // after a failure. The bytes reach the disk when f is destroyed at the end.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class PreferencesStoreTest : public ::testing::Test {
protected:
    // Declared before path, whose initialiser uses it; the folder is deleted with the fixture.
    QTemporaryDir home;
    QString path = home.path() + "/shared_preferences.json";
};

TEST_F(PreferencesStoreTest, KeepsEachKindAndWritesThrough)
{
    auto store = PreferencesStore::open(path);
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->keys().isEmpty());
    EXPECT_TRUE(store->setString("t", "text"));
    // This is 2^53 + 1, which a double cannot hold: passing through one would give back
    // 9007199254740992.
    EXPECT_TRUE(store->setInt("i", 9007199254740993LL));
    EXPECT_TRUE(store->setBool("b", true));
    EXPECT_TRUE(store->setStringList("l", {"x", "y"}));
    EXPECT_EQ(modeOf(path), 0600u);

    // The first store is still open here, so these values can only come from what each setter had
    // already written.
    auto again = PreferencesStore::open(path);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->getString("t"), QStringLiteral("text"));
    EXPECT_EQ(again->getInt("i"), 9007199254740993LL);
    EXPECT_EQ(again->getBool("b"), true);
    EXPECT_EQ(again->getStringList("l"), (QStringList{"x", "y"}));
    EXPECT_EQ(again->getString("absent"), std::nullopt);
    // A key of another kind throws, while an absent key gives nullopt.
    EXPECT_THROW(again->getInt("t"), PreferencesError);
    EXPECT_THROW(again->getStringList("i"), PreferencesError);

    EXPECT_TRUE(again->remove("t"));
    // Removing a key that is already gone counts as success.
    EXPECT_TRUE(again->remove("t"));
    EXPECT_FALSE(PreferencesStore::open(path)->contains("t"));
}

TEST_F(PreferencesStoreTest, AFileThatIsNoJsonObjectDoesNotOpen)
{
    // A valid array, a cut-off object and a file without content are all refused. A missing file
    // is different: it opens as an empty store.
    for (const QByteArray& text : {QByteArray("[1,2]"), QByteArray("{\"config\":"), QByteArray("")}) {
        writeFile(path, text);
        QString reason;
        EXPECT_FALSE(PreferencesStore::open(path, &reason)) << text.constData();
        EXPECT_TRUE(reason.contains(path));
    }
}

TEST_F(PreferencesStoreTest, AFailedWriteKeepsWhatTheStoreHad)
{
    auto store = PreferencesStore::open(path);
    ASSERT_TRUE(store->setString("k", "old"));
    // A folder where the file was: no write can replace it.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkdir(path));
    EXPECT_FALSE(store->setString("k", "new"));
    EXPECT_FALSE(store->remove("k"));
    // The value in memory must change only after the write has succeeded, or the store would now
    // say "new" while nothing on disk did.
    EXPECT_EQ(store->getString("k"), QStringLiteral("old"));
}

// A writer killed after writing the new contents but before they replace the
// old file: the store opens with the old contents and goes on writing.
TEST_F(PreferencesStoreTest, AWriterKilledBeforeTheRenameLeavesTheOldContents)
{
    {
        auto store = PreferencesStore::open(path);
        ASSERT_TRUE(store->setString("config", "{\"overrideDns\":true}"));
    }
    const QByteArray before = readFile(path);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The same steps as every replace: a temporary file beside the target,
        // half of the new contents, and then the process dies.
        QSaveFile file(path);
        // With the fallback on, a file that could not be made beside the target would be replaced
        // by writing straight into the target, and the old contents would be lost.
        file.setDirectWriteFallback(false);
        if (file.open(QIODevice::WriteOnly)) {
            file.write("{\"config\":\"{\\\"overrideDns\\\":fal");
            // Moves the half-written text out of Qt's buffer to the system; otherwise it would die
            // with the process and no partial write would be tested.
            file.flush();
        }
        ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // SIGKILL runs no destructors, so the QSaveFile neither commits nor tidies up. An end through
    // _exit(1) would fail this check.
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_EQ(readFile(path), before);
    auto store = PreferencesStore::open(path);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->getString("config"), QStringLiteral("{\"overrideDns\":true}"));
    EXPECT_TRUE(store->setString("config", "{}"));
    EXPECT_EQ(PreferencesStore::open(path)->getString("config"), QStringLiteral("{}"));
}

class PreferencesTest : public ::testing::Test {
protected:
    QTemporaryDir home;
    QString path = home.path() + "/shared_preferences.json";
    std::unique_ptr<PreferencesStore> store = PreferencesStore::open(path);
    FakeProtectedStorage secrets;
    // Built last from store and secrets, and so destroyed first: it works on both without owning
    // either.
    Preferences prefs{store.get(), secrets};
};

TEST_F(PreferencesTest, VersionIsZeroUntilSet)
{
    EXPECT_TRUE(prefs.isInit());
    EXPECT_EQ(prefs.getVersion(), 0);
    EXPECT_TRUE(prefs.setVersion());
    EXPECT_EQ(prefs.getVersion(), 1);
    // A version stored as text is not converted to a number, even when it reads as one.
    ASSERT_TRUE(store->setString("version", "1"));
    EXPECT_THROW(prefs.getVersion(), PreferencesError);
}

TEST_F(PreferencesTest, ConfigMapsThatAreNoObjectReadAsNothing)
{
    EXPECT_EQ(prefs.getConfigMap(), std::nullopt);
    for (const char* text : {"[1,2]", "not json", "\"text\"", ""}) {
        ASSERT_TRUE(store->setString("config", text));
        EXPECT_EQ(prefs.getConfigMap(), std::nullopt) << text;
    }
    // Unlike the version, a config of the wrong kind reads as nothing instead of throwing.
    ASSERT_TRUE(store->setInt("config", 3));
    EXPECT_EQ(prefs.getConfigMap(), std::nullopt);
    ASSERT_TRUE(store->setString("config", "{\"overrideDns\":true}"));
    EXPECT_EQ(prefs.getConfigMap(), Json::parse("{\"overrideDns\":true}"));
}

TEST_F(PreferencesTest, LegacyCoreOverridesAreReadAndCleared)
{
    EXPECT_EQ(prefs.getClashConfigMap(), std::nullopt);
    ASSERT_TRUE(store->setString("clash_config", "{\"mixed-port\":7891}"));
    EXPECT_EQ(prefs.getClashConfigMap(), Json::parse("{\"mixed-port\":7891}"));
    prefs.clearClashConfig();
    EXPECT_EQ(prefs.getClashConfigMap(), std::nullopt);
    // Opened anew to show that the key has left the file too, not only the store in memory.
    EXPECT_FALSE(PreferencesStore::open(path)->contains("clash_config"));
}

TEST_F(PreferencesTest, SavingTheDefaultsWritesEveryKeyInOrder)
{
    ASSERT_TRUE(prefs.saveConfig(defaultConfig()));
    auto map = prefs.getConfigMap();
    ASSERT_TRUE(map);
    std::vector<std::string> keys;
    for (const auto& [k, v] : map->items())
        keys.push_back(k);
    // The comparison is by position, so Json must keep the order of insertion: sorted by name,
    // appSettingProps would come first. davProps is written even when there are no WebDAV
    // settings.
    EXPECT_EQ(keys, (std::vector<std::string>{"currentProfileId", "overrideDns", "hotKeyActions", "appSettingProps",
                                              "davProps", "networkProps", "vpnProps", "themeProps", "proxiesStyleProps",
                                              "windowProps", "patchClashConfig", "excludeSSIDs"}));
    const Json& patch = (*map)["patchClashConfig"];
    EXPECT_EQ(patch["mixed-port"], 7890);
    EXPECT_EQ(patch["external-controller"], "");
    EXPECT_EQ(patch["tun"]["device"], "tovra");
    EXPECT_EQ(Config::realFromJson(map, secrets), defaultConfig());
}

TEST_F(PreferencesTest, TheWebDavPasswordLivesOnlyInProtectedStorage)
{
    QTemporaryDir keys;
    // The sealed files lie under home beside the preferences file, while the keyring has a folder
    // of its own; the password is then searched for in both places.
    platform::SealedFileStorage sealed(keys.path() + "/keyring", home.path() + "/protected");
    Preferences real(store.get(), sealed);

    Config config;
    config.davProps = DAVProps{"https://dav.example/remote.php", "me", "s3cret", "backup.zip"};
    ASSERT_TRUE(real.saveConfig(config));
    EXPECT_EQ(filesHolding(home.path(), "s3cret"), QStringList());
    EXPECT_EQ(filesHolding(keys.path(), "s3cret"), QStringList());
    EXPECT_EQ((*real.getConfigMap())["davProps"]["password"], "");

    // The map no longer carries the password, so equality with config shows that it was fetched
    // from sealed.
    auto back = Config::realFromJson(real.getConfigMap(), sealed);
    EXPECT_EQ(back, config);
    EXPECT_FALSE(toString(back).contains("s3cret"));

    // Without WebDAV settings the kept password goes too.
    ASSERT_TRUE(real.saveConfig(defaultConfig()));
    EXPECT_EQ(sealed.get(webDavPasswordName), std::nullopt);
}

TEST_F(PreferencesTest, APasswordStoredByAnOlderVersionMovesAtTheNextSave)
{
    // Written straight to the store, since saveConfig would have moved the password out of the
    // JSON.
    ASSERT_TRUE(store->setString(
        "config", R"({"davProps":{"uri":"https://dav.example","user":"me","password":"old-pw","fileName":"b.zip"}})"));
    Config config = Config::realFromJson(prefs.getConfigMap(), secrets);
    ASSERT_TRUE(config.davProps);
    EXPECT_EQ(config.davProps->password, QStringLiteral("old-pw"));
    // Reading takes the password from the JSON but moves nothing; only the save below puts it in
    // protected storage and drops it from the file.
    EXPECT_EQ(secrets.get(webDavPasswordName), std::nullopt);

    ASSERT_TRUE(prefs.saveConfig(config));
    EXPECT_EQ(secrets.get(webDavPasswordName), QByteArray("old-pw"));
    EXPECT_FALSE(readFile(path).contains("old-pw"));
    EXPECT_EQ(Config::realFromJson(prefs.getConfigMap(), secrets), config);
}

TEST_F(PreferencesTest, ASaveWhosePasswordCannotBeKeptChangesNothing)
{
    ASSERT_TRUE(prefs.saveConfig(defaultConfig()));
    const QByteArray before = readFile(path);
    // The password has to be put away before the file is written: once the put fails, the save
    // stops and the changed overrideDns must not reach the disk either.
    secrets.failPuts = true;
    Config config;
    config.overrideDns = true;
    config.davProps = DAVProps{"https://dav.example", "me", "pw", "backup.zip"};
    EXPECT_FALSE(prefs.saveConfig(config));
    EXPECT_EQ(readFile(path), before);
}

TEST(PreferencesWithoutStore, DoNothingAndGiveFalseZeroOrNothing)
{
    FakeProtectedStorage secrets;
    Preferences prefs(nullptr, secrets);
    Config config;
    config.davProps = DAVProps{"https://dav.example", "me", "pw", "backup.zip"};
    EXPECT_FALSE(prefs.isInit());
    EXPECT_FALSE(prefs.saveConfig(config));
    EXPECT_EQ(prefs.getConfigMap(), std::nullopt);
    EXPECT_EQ(prefs.getClashConfigMap(), std::nullopt);
    EXPECT_EQ(prefs.getVersion(), 0);
    EXPECT_FALSE(prefs.setVersion());
    prefs.clearClashConfig();
    // Without a store the save must give up before it touches protected storage, or "pw" would
    // stay there with no config belonging to it.
    EXPECT_TRUE(secrets.values.isEmpty());
}

} // namespace
} // namespace tovra
