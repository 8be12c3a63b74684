#pragma once
// The key store kept in one JSON file of the user:
//
//   {"keys": {"<key path>": {"<value name>": {"type": "string", "data": "..."},
//                            "<value name>": {"type": "dword",  "data": 2},
//                            "<value name>": {"type": "binary", "data": "<hex>"}}}}
//
// Every operation reads the file afresh (another process may have changed
// it), and every change replaces the file atomically and keeps it 0600;
// setting a value the store already holds leaves the file as it is. The
// file is outside input: one that is too large, nests too deep or does not
// have this shape is refused with a KeyStoreError, and nothing is written over
// it.
#include "platform/key_store/key_store.h"

#include <QMutex>

namespace tovra::platform {

class FileKeyStore final : public KeyStore {
public:
    explicit FileKeyStore(QString path);

    // TOVRA_REGISTRY_FILE when set, else "registry.json" in the user's
    // configuration folder for the client.
    static QString defaultPath();
    // A file larger than this is refused.
    static constexpr qint64 maxFileSize = 4 * 1024 * 1024;

    QString path() const { return path_; }

    std::optional<KeyValue> value(const QString& keyPath, const QString& name) const override;
    void setValue(const QString& keyPath, const QString& name, const KeyValue& value) override;
    void removeValue(const QString& keyPath, const QString& name) override;
    void setValues(const QString& keyPath, const QList<ValueChange>& changes) override;

private:
    QString path_;
    mutable QMutex mutex_;
};

} // namespace tovra::platform
