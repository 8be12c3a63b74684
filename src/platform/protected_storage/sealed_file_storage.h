#pragma once
// Protected storage on Linux: each value is sealed with AES-256-GCM under a
// per-user random key and kept in a file of its own.
//
//   key folder (0700)/protected.key      32 random bytes, 0600
//   values folder (0700)/<hex of name>.sealed  "TVS1" | 12-byte nonce | ciphertext | 16-byte tag, 0600
//
// The entry's name is bound into the seal as associated data, so a sealed file
// copied under another name does not open. The same key seals the values the
// data protection hands back to its callers, bound to a label of their own,
// so neither kind opens as the other. The key is made once, on the first
// write, and never leaves its file; keeping it apart from the values means a
// copy of the values folder alone reveals nothing.
#include "platform/protected_storage/data_protection.h"
#include "platform/protected_storage/protected_storage.h"

#include <QMutex>

namespace tovra::platform {

class SealedFileStorage final : public ProtectedStorage, public DataProtection {
public:
    SealedFileStorage(QString keyDir, QString valuesDir);
    ~SealedFileStorage() override;

    // The user's storage: the key in the per-user configuration folder, the
    // values under the home directory.
    static QString defaultKeyDir();
    static QString defaultValuesDir();

    bool put(const QString& name, const QByteArray& value) override;
    std::optional<QByteArray> get(const QString& name) const override;
    bool remove(const QString& name) override;

    std::optional<QByteArray> protect(const QByteArray& plain) override;
    std::optional<QByteArray> unprotect(const QByteArray& sealed) const override;

private:
    std::optional<QByteArray> loadKey(bool create) const;
    QString entryPath(const QString& name) const;

    QString keyDir_;
    QString valuesDir_;
    mutable QMutex mutex_;
    mutable QByteArray key_;
};

} // namespace tovra::platform
