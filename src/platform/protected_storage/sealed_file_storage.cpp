/*
 * Seals small values with AES-256-GCM under one random key per user, and either keeps them as
 * files or hands the sealed bytes back. The key is made on the first put() or protect() that finds
 * none, and held in memory once read. put() and get() use loadKey() with seal() or unseal() and
 * one file per name in the values folder; protect() and unprotect() do the same but store no
 * value. One mutex covers the cached key and the work on the files.
 */
#include "platform/protected_storage/sealed_file_storage.h"

#include "common/app_path.h"
#include "common/file_ext.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QtDebug>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace tovra::platform {

namespace {
constexpr int keySize = 32;
constexpr int nonceSize = 12;
constexpr int tagSize = 16;
constexpr char magic[] = "TVS1";
constexpr int magicSize = 4;
// Names become file names: keep them short enough for any file system.
constexpr qsizetype maxNameSize = 100;
const QString keyFileName = QStringLiteral("protected.key");

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The name is authenticated along with the value, so a file copied over another entry's file does
// not open under that name.
QByteArray associatedData(const QString& name) { return QByteArrayLiteral("tovra-protected:") + name.toUtf8(); }
// Not a possible entry's label: entry labels always end in a name.
const QByteArray protectedDataLabel = QByteArrayLiteral("tovra-protected-data");

// Lays the result out as mark, nonce, encrypted bytes and tag, 4 + 12 + n + 16 bytes, so a 10-byte
// value gives 42. The associated data is not stored; unseal() must be given the same bytes again.
std::optional<QByteArray> seal(const QByteArray& key, const QByteArray& aad, const QByteArray& plain)
{
    QByteArray out(magicSize + nonceSize + plain.size() + tagSize, Qt::Uninitialized);
    std::memcpy(out.data(), magic, magicSize);
    auto* nonce = reinterpret_cast<unsigned char*>(out.data() + magicSize);
    auto* cipher = nonce + nonceSize;
    // Each call draws a new random nonce, because GCM loses its protection when a nonce is used
    // twice with one key.
    if (RAND_bytes(nonce, nonceSize) != 1)
        return std::nullopt;
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    int total = 0;
    if (!ctx
        || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                              reinterpret_cast<const unsigned char*>(key.constData()), nonce)
               != 1
        || EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(aad.constData()),
                             int(aad.size()))
               != 1
        || EVP_EncryptUpdate(ctx.get(), cipher, &len, reinterpret_cast<const unsigned char*>(plain.constData()),
                             int(plain.size()))
               != 1)
        return std::nullopt;
    // GCM encrypts byte for byte, so len equals the plain size here, and the tag, which exists
    // only after the final step, fills exactly the last 16 bytes.
    total = len;
    if (EVP_EncryptFinal_ex(ctx.get(), cipher + total, &len) != 1)
        return std::nullopt;
    total += len;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tagSize, cipher + total) != 1)
        return std::nullopt;
    return out;
}

std::optional<QByteArray> unseal(const QByteArray& key, const QByteArray& aad, const QByteArray& sealed)
{
    // An empty value still takes 32 bytes, and the check keeps cipherSize below from going
    // negative.
    if (sealed.size() < magicSize + nonceSize + tagSize || !sealed.startsWith(QByteArrayView(magic, magicSize)))
        return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData() + magicSize);
    const auto* cipher = nonce + nonceSize;
    const int cipherSize = int(sealed.size()) - magicSize - nonceSize - tagSize;
    QByteArray tag = sealed.right(tagSize);
    QByteArray plain(cipherSize, Qt::Uninitialized);
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    if (!ctx
        || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                              reinterpret_cast<const unsigned char*>(key.constData()), nonce)
               != 1
        || EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(aad.constData()),
                             int(aad.size()))
               != 1
        || EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len, cipher, cipherSize) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tagSize, tag.data()) != 1) {
        OPENSSL_cleanse(plain.data(), size_t(plain.size()));
        return std::nullopt;
    }
    int finalLen = 0;
    // This step compares the tag; until it succeeds the bytes in plain are unverified and must not
    // leave the function.
    if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len, &finalLen) != 1) {
        // Wrong key, another entry's file, or damaged: nothing of it is used.
        OPENSSL_cleanse(plain.data(), size_t(plain.size()));
        return std::nullopt;
    }
    return plain;
}

std::optional<QByteArray> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Makes the key file if there is none. Written to a private temporary file
// first and linked into place, so two processes racing here agree on one key
// and nobody ever reads a half-written key.
bool createKeyFile(const QString& dir, const QString& path)
{
    QByteArray key(keySize, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), keySize) != 1)
        return false;
    QTemporaryFile temp(dir + QStringLiteral("/.key-XXXXXX"));
    // The order matters: access is narrowed to the owner before the key is written, and the key is
    // synced to disk before the final name is linked, so that name does not appear ahead of its
    // contents.
    bool ok = temp.open() && temp.setPermissions(QFile::ReadOwner | QFile::WriteOwner) && temp.write(key) == keySize
              && temp.flush() && ::fsync(temp.handle()) == 0;
    OPENSSL_cleanse(key.data(), size_t(key.size()));
    if (!ok)
        return false;
    // link() refuses to replace an existing file. EEXIST means another process was first, which
    // counts as success because loadKey() then reads that key. The temporary name goes away with
    // temp, while the linked one stays.
    if (::link(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(path).constData()) != 0
        && errno != EEXIST)
        return false;
    return true;
}
} // namespace

SealedFileStorage::SealedFileStorage(QString keyDir, QString valuesDir)
    : keyDir_(std::move(keyDir)), valuesDir_(std::move(valuesDir))
{}

SealedFileStorage::~SealedFileStorage()
{
    if (!key_.isEmpty())
        OPENSSL_cleanse(key_.data(), size_t(key_.size()));
}

QString SealedFileStorage::defaultKeyDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/keyring");
}

QString SealedFileStorage::defaultValuesDir() { return appPath().homeDirPath() + QStringLiteral("/protected"); }

// The caller must hold mutex_, since this const method fills key_. Readers pass create = false:
// without a key file, a newly made key could not open anything sealed earlier.
std::optional<QByteArray> SealedFileStorage::loadKey(bool create) const
{
    if (!key_.isEmpty())
        return key_;
    const QString path = keyDir_ + u'/' + keyFileName;
    if (!QFileInfo::exists(path)) {
        if (!create)
            return std::nullopt;
        if (!makePrivateDirs(keyDir_) || !createKeyFile(keyDir_, path)) {
            qWarning().noquote() << "protected storage: cannot create the key in" << keyDir_;
            return std::nullopt;
        }
    }
    // Read back even right after creation, as the file may hold the key of a process that won the
    // race.
    auto key = readFile(path);
    if (!key || key->size() != keySize) {
        // Never replaced silently: values sealed with it would be lost for good.
        qWarning().noquote() << "protected storage: the key file" << path << "is unreadable or damaged";
        if (key)
            OPENSSL_cleanse(key->data(), size_t(key->size()));
        return std::nullopt;
    }
    key_ = *key;
    OPENSSL_cleanse(key->data(), size_t(key->size()));
    return key_;
}

QString SealedFileStorage::entryPath(const QString& name) const
{
    // Hex keeps separators and other special characters in a name out of the path: a/b becomes
    // 612f62.sealed.
    return valuesDir_ + u'/' + QString::fromLatin1(name.toUtf8().toHex()) + QStringLiteral(".sealed");
}

bool SealedFileStorage::put(const QString& name, const QByteArray& value)
{
    if (name.isEmpty() || name.size() > maxNameSize)
        return false;
    QMutexLocker lock(&mutex_);
    auto key = loadKey(true);
    if (!key)
        return false;
    auto sealed = seal(*key, associatedData(name), value);
    if (!sealed || !makePrivateDirs(valuesDir_))
        return false;
    QString error;
    if (!writeFileAtomically(entryPath(name), *sealed, &error)) {
        qWarning().noquote() << "protected storage: cannot keep" << name << ":" << error;
        return false;
    }
    return true;
}

std::optional<QByteArray> SealedFileStorage::get(const QString& name) const
{
    if (name.isEmpty() || name.size() > maxNameSize)
        return std::nullopt;
    QMutexLocker lock(&mutex_);
    // Looked up before the key, so a name without a value returns none quietly and does not load
    // the key.
    auto sealed = readFile(entryPath(name));
    if (!sealed)
        return std::nullopt;
    auto key = loadKey(false);
    if (!key)
        return std::nullopt;
    auto plain = unseal(*key, associatedData(name), *sealed);
    if (!plain)
        qWarning().noquote() << "protected storage: the value of" << name << "cannot be opened";
    return plain;
}

bool SealedFileStorage::remove(const QString& name)
{
    // put() refuses these names, so there is nothing to forget.
    if (name.isEmpty() || name.size() > maxNameSize)
        return true;
    QMutexLocker lock(&mutex_);
    const QString path = entryPath(name);
    return QFile::remove(path) || !QFileInfo::exists(path);
}

std::optional<QByteArray> SealedFileStorage::protect(const QByteArray& plain)
{
    QMutexLocker lock(&mutex_);
    auto key = loadKey(true);
    if (!key)
        return std::nullopt;
    // The fixed label keeps the two uses apart: bytes from here do not open through get(), nor an
    // entry's file through unprotect(), although the key is the same.
    return seal(*key, protectedDataLabel, plain);
}

std::optional<QByteArray> SealedFileStorage::unprotect(const QByteArray& sealed) const
{
    QMutexLocker lock(&mutex_);
    auto key = loadKey(false);
    if (!key)
        return std::nullopt;
    return unseal(*key, protectedDataLabel, sealed);
}

namespace {
SealedFileStorage& userStorage()
{
    // Both accessors below return this one object, so they share its mutex and cached key.
    static SealedFileStorage storage(SealedFileStorage::defaultKeyDir(), SealedFileStorage::defaultValuesDir());
    return storage;
}
} // namespace

ProtectedStorage& protectedStorage() { return userStorage(); }

DataProtection& dataProtection() { return userStorage(); }

} // namespace tovra::platform
