/*
 * Exercises a key store that keeps typed values (text, dword, binary) in one JSON file, addressed
 * by a backslash-separated key path and a value name. Each test gets its own temporary directory,
 * and the fixture reads and writes the file behind the store's back to see what is really on disk.
 * A missing file reads as empty, whereas a malformed one makes reading, setting and removing throw
 * KeyStoreError and stays as it was. A change replaces the file by another one, and a set that
 * changes nothing leaves the same file in place.
 */
#include "platform/key_store/file_key_store.h"
#include "support/file_checks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tovra::platform {
namespace {

using testing::modeOf;
using namespace Qt::StringLiterals;

class FileKeyStoreTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    // Built from root, so root has to be declared first. The config directory does not exist yet;
    // either writeFile or the store creates it.
    QString path = root.path() + "/config/registry.json";

    // The bytes reach the disk when file goes out of scope and closes, so a store used after this
    // call sees them. A failed ASSERT here ends only this helper, not the calling test.
    void writeFile(const QByteArray& bytes)
    {
        QDir().mkpath(root.path() + "/config");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A missing file and an empty one both give an empty array.
    QByteArray fileBytes() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(FileKeyStoreTest, KeepsEveryKindAcrossInstancesInAPrivateFile)
{
    const QString key = "Software\\Classes\\tovra\\shell\\open\\command";
    // The rows sit on the edges of each kind: the unnamed value, empty text beside empty binary,
    // which must not be confused, the smallest and largest dword, and bytes with embedded zeros.
    // The explicit length 4 keeps the zeros, where a plain C string would end after the first
    // byte.
    const QList<QPair<QString, KeyValue>> values{
        {"", KeyValue::text("\"/opt/tovra/tovra\" \"%1\"")},
        {"URL Protocol", KeyValue::text("")},
        {"Chinese", KeyValue::text(u"打开主窗口"_s)},
        {"Zero", KeyValue::dword(0)},
        {"Max", KeyValue::dword(0xFFFFFFFFu)},
        {"Approved", KeyValue::binary(QByteArray("\x02\x00\x00\xff", 4))},
        {"Empty bytes", KeyValue::binary({})},
    };
    {
        FileKeyStore store(path);
        EXPECT_EQ(store.value(key, ""), std::nullopt); // no file yet
        for (const auto& [name, value] : values)
            store.setValue(key, name, value);
    }
    // A second instance, made after the first is gone, can know the values only from the file.
    FileKeyStore later(path);
    for (const auto& [name, value] : values)
        EXPECT_EQ(later.value(key, name), value) << name.toStdString();
    EXPECT_EQ(modeOf(path), 0600u);
    // The store made this directory itself when it first wrote, as this test never calls
    // writeFile.
    EXPECT_EQ(modeOf(root.path() + "/config"), 0700u);
    // Nothing but the file is left beside it.
    EXPECT_EQ(QDir(root.path() + "/config").entryList(QDir::Files | QDir::Hidden), QStringList{"registry.json"});
}

TEST_F(FileKeyStoreTest, KeysAndNamesIgnoreCaseAndStraySeparators)
{
    FileKeyStore store(path);
    store.setValue("Software\\Microsoft\\Windows\\CurrentVersion\\Run", "tovra", KeyValue::text("/a/tovra"));
    EXPECT_EQ(store.value("software\\microsoft\\windows\\currentversion\\run\\", "TOVRA"), KeyValue::text("/a/tovra"));
    // Setting under another spelling replaces the value, it does not add one.
    store.setValue("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "Tovra", KeyValue::text("/b/tovra"));
    EXPECT_EQ(store.value("Software\\Microsoft\\Windows\\CurrentVersion\\Run", "tovra"), KeyValue::text("/b/tovra"));
    // Counts stored texts that end in /tovra. An entry left over from the first spelling would
    // still hold /a/tovra and make it 2.
    EXPECT_EQ(QString::fromUtf8(fileBytes()).count("/tovra\""), 1);

    store.removeValue("Software\\Microsoft\\Windows\\CurrentVersion\\Run", "TOVRA");
    EXPECT_EQ(store.value("Software\\Microsoft\\Windows\\CurrentVersion\\Run", "tovra"), std::nullopt);
    store.removeValue("Software\\Nothing", "x"); // absent: fine
    // A path of separators alone has no key name left once they are stripped, so it is refused.
    EXPECT_THROW(store.setValue("\\\\", "x", KeyValue::dword(1)), KeyStoreError);
}

// The file is outside input: whatever it holds, the store answers with a
// clear error and never writes over it.
TEST_F(FileKeyStoreTest, RefusesHostileFilesWithAClearErrorAndKeepsThem)
{
    // The whole file is checked, not just the value asked for: "key not an object" has its bad
    // entry under Software, yet the lookup of K must fail. The dword limit is exact, as 4294967296
    // is one more than the largest value. In "huge" the padding alone has maxFileSize bytes, so
    // the JSON around it takes the file over the limit.
    const QList<QPair<const char*, QByteArray>> cases{
        {"not JSON", "{\"keys\": {"},
        {"not an object", "[1, 2, 3]"},
        {"no keys", "{\"values\": {}}"},
        {"key not an object", "{\"keys\": {\"Software\": 5}}"},
        {"value without a kind", "{\"keys\": {\"K\": {\"v\": {\"data\": \"x\"}}}}"},
        {"unknown kind", "{\"keys\": {\"K\": {\"v\": {\"type\": \"qword\", \"data\": 1}}}}"},
        {"negative dword", "{\"keys\": {\"K\": {\"v\": {\"type\": \"dword\", \"data\": -1}}}}"},
        {"dword too large", "{\"keys\": {\"K\": {\"v\": {\"type\": \"dword\", \"data\": 4294967296}}}}"},
        {"binary not hex", "{\"keys\": {\"K\": {\"v\": {\"type\": \"binary\", \"data\": \"0z\"}}}}"},
        {"extra member", "{\"keys\": {\"K\": {\"v\": {\"type\": \"string\", \"data\": \"\", \"x\": 1}}}}"},
        {"deep", QByteArray(200000, '[') + QByteArray(200000, ']')},
        {"deep in a value", "{\"keys\": {\"K\": {\"v\": {\"type\": \"string\", \"data\": [[[[[[]]]]]]}}}}"},
        {"huge", "{\"keys\": {}, \"pad\": \"" + QByteArray(FileKeyStore::maxFileSize, 'x') + "\"}"},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        writeFile(bytes);
        FileKeyStore store(path);
        // Caught by hand because the message matters too: it has to contain the path, so that a
        // user can tell which file to look at.
        try {
            store.value("K", "v");
            ADD_FAILURE() << "no error";
        } catch (const KeyStoreError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(path)) << e.what();
        }
        EXPECT_THROW(store.setValue("K", "v", KeyValue::dword(1)), KeyStoreError);
        EXPECT_THROW(store.removeValue("K", "v"), KeyStoreError);
        // Compared after all three calls, so neither the failed set nor the failed remove may have
        // emptied or repaired the file.
        EXPECT_EQ(fileBytes(), bytes);
    }
}

// Setting what the store already holds leaves the file alone (it is read,
// not replaced); anything else replaces it.
TEST_F(FileKeyStoreTest, SettingTheValueItHoldsLeavesTheFileAlone)
{
    const QString key = "Software\\Classes\\tovra";
    // The inode number tells one file from another under the same path, and 0 stands for a file
    // that cannot be found. It shows a replacement even when the new bytes equal the old ones,
    // which a comparison of contents would miss.
    auto inode = [&] {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    struct Case {
        const char* what;
        QString keyPath;
        QString name;
        KeyValue value;
        bool replaced;
    };
    // Equality covers the kind as well as the data: dword 7 and text "7" differ, so that row
    // replaces the file. Setting empty text under a new name is a change too, since an absent
    // value is not the same as an empty one.
    const QList<Case> cases{
        {"the same text", key, "URL Protocol", KeyValue::text(""), false},
        {"the same text under another spelling", "software\\CLASSES\\tovra\\", "url protocol", KeyValue::text(""),
         false},
        {"the same number", key, "Count", KeyValue::dword(7), false},
        {"another text", key, "URL Protocol", KeyValue::text("x"), true},
        {"the same digits as another kind", key, "Count", KeyValue::text("7"), true},
        {"a new name", key, "Other", KeyValue::text(""), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from no file and the same two values, so a replacement in one row
        // cannot affect the next.
        QFile::remove(path);
        FileKeyStore store(path);
        store.setValue(key, "URL Protocol", KeyValue::text(""));
        store.setValue(key, "Count", KeyValue::dword(7));
        const QByteArray before = fileBytes();
        const ino_t held = inode();
        ASSERT_NE(held, ino_t(0));
        store.setValue(c.keyPath, c.name, c.value);
        EXPECT_EQ(inode() != held, c.replaced);
        EXPECT_EQ(fileBytes() != before, c.replaced);
        EXPECT_EQ(store.value(c.keyPath, c.name), c.value);
    }
}

TEST_F(FileKeyStoreTest, AnUnwritablePlaceThrows)
{
    // A regular file stands where the store needs a directory. Unlike permission bits, this also
    // stops a test run by root.
    QFile blocker(root.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    FileKeyStore store(root.path() + "/file/registry.json");
    // Nothing can exist below a regular file, so reading counts as "no file yet" and only writing
    // fails.
    EXPECT_EQ(store.value("K", "v"), std::nullopt);
    EXPECT_THROW(store.setValue("K", "v", KeyValue::text("x")), KeyStoreError);
}

TEST_F(FileKeyStoreTest, TheEnvironmentChoosesTheFile)
{
    qputenv("TOVRA_REGISTRY_FILE", path.toUtf8());
    EXPECT_EQ(FileKeyStore::defaultPath(), path);
    qunsetenv("TOVRA_REGISTRY_FILE");
    EXPECT_TRUE(FileKeyStore::defaultPath().endsWith("/registry.json"));
    // The fixture's path ends in /registry.json as well, so the check above would also pass if the
    // first answer had been remembered. This one shows that the variable is looked up again at
    // each call.
    EXPECT_NE(FileKeyStore::defaultPath(), path);
}

} // namespace
} // namespace tovra::platform
