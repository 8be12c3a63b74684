#include "platform/protected_storage/sealed_file_storage.h"
#include "support/file_checks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tovra::platform {
namespace {

using testing::filesHolding;
using testing::modeOf;

class SealedFileStorageTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString keyDir = root.path() + "/config/keyring";
    QString valuesDir = root.path() + "/home/protected";

    QString onlyValueFile() const
    {
        const auto files = QDir(valuesDir).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(files.size(), 1);
        return files.isEmpty() ? QString() : valuesDir + u'/' + files.first();
    }
};

TEST_F(SealedFileStorageTest, KeepsValuesSealedInPrivateFiles)
{
    const QByteArray binary("\x00\x01\xffs3cret", 9);
    {
        SealedFileStorage storage(keyDir, valuesDir);
        EXPECT_EQ(storage.get("tovra_webdav_password"), std::nullopt);
        ASSERT_TRUE(storage.put("tovra_webdav_password", "s3cret"));
        ASSERT_TRUE(storage.put("device_key", binary));
        ASSERT_TRUE(storage.put("tovra_webdav_password", "s3cret-2"));
    }
    // Another instance (a later run) opens them with the same key.
    SealedFileStorage storage(keyDir, valuesDir);
    EXPECT_EQ(storage.get("tovra_webdav_password"), QByteArray("s3cret-2"));
    EXPECT_EQ(storage.get("device_key"), binary);
    EXPECT_TRUE(filesHolding(root.path(), "s3cret").isEmpty());

    EXPECT_EQ(modeOf(keyDir), 0700u);
    EXPECT_EQ(modeOf(keyDir + "/protected.key"), 0600u);
    EXPECT_EQ(QFile(keyDir + "/protected.key").size(), 32);
    EXPECT_EQ(modeOf(valuesDir), 0700u);
    for (const auto& f : QDir(valuesDir).entryList(QDir::Files | QDir::Hidden))
        EXPECT_EQ(modeOf(valuesDir + u'/' + f), 0600u) << f.toStdString();

    EXPECT_TRUE(storage.remove("tovra_webdav_password"));
    EXPECT_EQ(storage.get("tovra_webdav_password"), std::nullopt);
    EXPECT_TRUE(storage.remove("tovra_webdav_password"));
    EXPECT_EQ(storage.get("device_key"), binary);
}

TEST_F(SealedFileStorageTest, DamagedMovedOrForeignValuesDoNotOpen)
{
    SealedFileStorage storage(keyDir, valuesDir);
    ASSERT_TRUE(storage.put("a", "value-a"));
    const QString file = onlyValueFile();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray sealed = f.readAll();

    // One flipped bit anywhere after the header.
    QByteArray flipped = sealed;
    flipped[sealed.size() - 20] = char(flipped[sealed.size() - 20] ^ 0x01);
    f.seek(0);
    f.write(flipped);
    f.close();
    EXPECT_EQ(storage.get("a"), std::nullopt);

    // The intact file placed under another entry's name.
    ASSERT_TRUE(storage.put("a", "value-a"));
    QFile::copy(file, valuesDir + "/" + QString::fromLatin1(QByteArray("b").toHex()) + ".sealed");
    EXPECT_EQ(storage.get("b"), std::nullopt);
    EXPECT_EQ(storage.get("a"), QByteArray("value-a"));

    // Another user's key.
    SealedFileStorage other(root.path() + "/other-keyring", valuesDir);
    EXPECT_EQ(other.get("a"), std::nullopt);
}

TEST_F(SealedFileStorageTest, ADamagedKeyIsNeverReplacedSilently)
{
    {
        SealedFileStorage storage(keyDir, valuesDir);
        ASSERT_TRUE(storage.put("a", "value-a"));
    }
    QFile key(keyDir + "/protected.key");
    ASSERT_TRUE(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
    key.write("short");
    key.close();
    SealedFileStorage storage(keyDir, valuesDir);
    EXPECT_EQ(storage.get("a"), std::nullopt);
    EXPECT_FALSE(storage.put("a", "new"));
    EXPECT_EQ(QFile(keyDir + "/protected.key").size(), 5);
}

TEST_F(SealedFileStorageTest, RefusesNamesThatCannotBeFileNames)
{
    SealedFileStorage storage(keyDir, valuesDir);
    EXPECT_FALSE(storage.put("", "x"));
    EXPECT_FALSE(storage.put(QString(101, u'n'), "x"));
    EXPECT_TRUE(storage.put("../../escape", "x"));
    EXPECT_EQ(storage.get("../../escape"), QByteArray("x"));
    EXPECT_FALSE(onlyValueFile().contains(".."));
}

TEST_F(SealedFileStorageTest, ProtectedDataOpensOnlyForTheSameKeyAndUntouched)
{
    QByteArray sealed;
    {
        SealedFileStorage storage(keyDir, valuesDir);
        auto made = storage.protect("token-123");
        ASSERT_TRUE(made);
        sealed = *made;
        EXPECT_FALSE(sealed.contains("token-123"));
        // Random nonce: sealing twice gives different bytes.
        EXPECT_NE(storage.protect("token-123"), made);
    }
    // A later run opens it with the same key; nothing was kept as a value.
    SealedFileStorage storage(keyDir, valuesDir);
    EXPECT_EQ(storage.unprotect(sealed), QByteArray("token-123"));
    EXPECT_FALSE(QDir(valuesDir).exists() && !QDir(valuesDir).isEmpty());

    QByteArray flipped = sealed;
    flipped[flipped.size() - 1] = char(flipped.back() ^ 1);
    QTemporaryDir other;
    SealedFileStorage foreign(other.path() + "/keyring", other.path() + "/protected");
    ASSERT_TRUE(foreign.protect("x")); // makes the other key
    for (const QByteArray& bad : {flipped, sealed.left(10), QByteArray(), QByteArray("token-123")})
        EXPECT_EQ(storage.unprotect(bad), std::nullopt) << bad.toHex().toStdString();
    EXPECT_EQ(foreign.unprotect(sealed), std::nullopt);

    // An entry's sealed file does not open as protected data, nor the reverse.
    ASSERT_TRUE(storage.put("n", "value"));
    QFile entry(onlyValueFile());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_EQ(storage.unprotect(entry.readAll()), std::nullopt);
}

} // namespace
} // namespace tovra::platform
