#pragma once
// The client's key-value preferences: texts, integers, booleans and text
// lists, kept in one JSON file in the home directory. Every change rewrites the
// file atomically (a private temporary file beside it, then a rename), so a
// writer that dies half-way leaves the previous file in place and the store
// still opens. Secrets do not belong here: they go to protected storage.
#include "common/traced_error.h"
#include "common/json.h"

#include <QString>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <stdexcept>

namespace tovra {

// A stored value of another kind than the one asked for.
class PreferencesError : public std::runtime_error, public TracedError {
public:
    using std::runtime_error::runtime_error;
};

// Several changes for one write: keys set to JSON values, keys removed.
struct PreferencesChanges {
    QList<std::pair<QString, Json>> set;
    QStringList remove;
};

class PreferencesStore {
public:
    // Opens the store kept in the file; a missing file is an empty store. Gives
    // nothing, with the reason in `error`, when the file cannot be read or
    // holds no JSON object. Temporary files that killed writers left beside
    // the file are removed first.
    static std::unique_ptr<PreferencesStore> open(const QString& path, QString* error = nullptr);

    bool contains(const QString& key) const;
    QStringList keys() const;

    // Nothing when the key is absent; a PreferencesError when it holds a value
    // of another kind.
    std::optional<QString> getString(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;

    // Each change is written through; false when the file could not be
    // written, and the store then keeps what it had.
    bool setString(const QString& key, const QString& value);
    bool setInt(const QString& key, qint64 value);
    bool setBool(const QString& key, bool value);
    bool setStringList(const QString& key, const QStringList& value);
    bool remove(const QString& key);
    // All the changes in one write: a reader sees all of them or none; false
    // (and nothing changed) when the file could not be written.
    bool apply(const PreferencesChanges& changes);

private:
    PreferencesStore(QString path, Json values);
    const Json* find(const QString& key) const;
    bool set(const QString& key, Json value);
    bool write(const Json& values);

    QString path_;
    Json values_;
};

} // namespace tovra
