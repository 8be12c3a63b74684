#pragma once
// The current user's registry hive as the client uses it: keys named by
// backslash paths ("Software\Classes\tovra\shell\open\command"), each holding
// named values of a kind (text, 32-bit number, bytes). The unnamed (default)
// value of a key has the empty name. Key paths and value names compare without
// regard to case, as the registry's do.
#include "common/traced_error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QList>

#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>

namespace tovra::platform {

// Reading or writing the store failed; the text says why (and, for a file that
// cannot be used, which file).
class KeyStoreError : public std::runtime_error, public TracedError {
public:
    using std::runtime_error::runtime_error;
};

struct KeyValue {
    // A text (REG_SZ), a 32-bit number (REG_DWORD) or bytes (REG_BINARY).
    std::variant<QString, quint32, QByteArray> data;

    static KeyValue text(QString value) { return {std::move(value)}; }
    static KeyValue dword(quint32 value) { return {value}; }
    static KeyValue binary(QByteArray value) { return {std::move(value)}; }

    bool isText() const { return std::holds_alternative<QString>(data); }
    bool isDword() const { return std::holds_alternative<quint32>(data); }
    bool isBinary() const { return std::holds_alternative<QByteArray>(data); }

    bool operator==(const KeyValue&) const = default;
};

class KeyStore {
public:
    virtual ~KeyStore() = default;

    // The value, or nothing when the key or the value is absent. Throws a
    // KeyStoreError when the store cannot be read.
    virtual std::optional<KeyValue> value(const QString& keyPath, const QString& name) const = 0;
    // Creates the key (and its parents) when missing and sets the value.
    // Throws a KeyStoreError when the store cannot be read or written; the
    // store then holds what it held before.
    virtual void setValue(const QString& keyPath, const QString& name, const KeyValue& value) = 0;
    // Removes the value where present (the key stays). Throws like setValue.
    virtual void removeValue(const QString& keyPath, const QString& name) = 0;

    // A named value and what it becomes: set to the value, or removed.
    using ValueChange = std::pair<QString, std::optional<KeyValue>>;
    // Sets or removes several values of one key, in order. A store that
    // writes through to a disk does it in one write, so a reader sees all of
    // them or none and a caller on the UI thread waits for the disk once.
    // Throws like setValue.
    virtual void setValues(const QString& keyPath, const QList<ValueChange>& changes)
    {
        for (const auto& [name, value] : changes) {
            if (value)
                setValue(keyPath, name, *value);
            else
                removeValue(keyPath, name);
        }
    }
};

// The signed-in user's store, made on first use (FileKeyStore at its default
// path).
KeyStore& keyStore();

} // namespace tovra::platform
