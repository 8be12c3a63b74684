#pragma once
// Brings the stored settings to the current settings version (1) before any
// state cell exists, and gives the settings record the run starts from.
//
// Version 1 is only read. Anything else is written in the current layout:
// settings of the older layout (version 0) are converted first (old_settings.h),
// and a text stored by a newer version is read as far as this version knows
// it. The writes go in an order that never loses old data:
//   1. the old "config" and "clash_config" texts are kept once in protected
//      storage (never overwritten): a way back, and the old texts may hold
//      the WebDAV password, which then lives in no plain file;
//   2. the id table of the conversion is stored, so that a migration cut short
//      and run again gives the same ids and the same rows;
//   3. script files and profile copies;
//   4. the database batch;
//   5. one write of the preferences store: "config", version 1, and the
//      removal of "clash_config" and of the id table.
// A failure at any step ends the migration with an error and leaves the
// version as it was, so the next start migrates again.
#include "common/traced_error.h"
#include "common/json.h"
#include "models/config.h"
#include "models/migration_data.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <stdexcept>

namespace tovra {

class PreferencesStore;
namespace platform {
class ProtectedStorage;
}

class MigrationError : public std::runtime_error, public TracedError {
public:
    using std::runtime_error::runtime_error;
};

class Migration {
public:
    static constexpr qint64 currentVersion = 1;
    // The text of a stored settings value this version cannot read.
    static const QString damagedText;
    // Where the old texts are kept in protected storage.
    static const QString configBackupName;
    static const QString clashConfigBackupName;
    // The preference that holds the id table while a migration is under way.
    static const QString idsKey;

    // Stores the converted rows (the database batch).
    using RestoreRows = std::function<QCoro::Task<void>(MigrationData)>;

    // `store` may be null (the store did not open): the default settings are
    // used and nothing is written. Files are read from and written to
    // `homeDir`.
    Migration(PreferencesStore* store, platform::ProtectedStorage& secrets, QString homeDir, RestoreRows restoreRows);

    // The settings to start with; fails with a MigrationError (damagedText for
    // a version-1 value that cannot be read), an OldSettingsError, a
    // FileError or the database's error.
    QCoro::Task<Config> migrationIfNeeded();

    // The version found; 0 also when a version-1 value was in the old layout.
    qint64 storedVersion() const { return storedVersion_; }

private:
    void keepOldTexts();
    QCoro::Task<Config> migrate(std::optional<Json> settings);

    PreferencesStore* store_;
    platform::ProtectedStorage& secrets_;
    QString homeDir_;
    RestoreRows restoreRows_;
    qint64 storedVersion_ = 0;
};

// The process-wide migration over the preferences store, protected storage,
// the home directory and the database.
Migration& migration();

} // namespace tovra
