#include "migration/migration.h"

#include "common/app_path.h"
#include "common/preferences_store.h"
#include "common/worker_task.h"
#include "database/database.h"
#include "migration/old_settings.h"
#include "platform/protected_storage/protected_storage.h"
#include "preferences/preferences.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace tovra {

const QString Migration::damagedText = u"Local data is damaged. A reset is required to fix this issue."_s;
const QString Migration::configBackupName = u"tovra_settings_backup_config"_s;
const QString Migration::clashConfigBackupName = u"tovra_settings_backup_clash_config"_s;
const QString Migration::idsKey = u"migration_ids"_s;

namespace {

const QString configKey = u"config"_s;
const QString clashConfigKey = u"clash_config"_s;

struct Converted {
    OldSettingsConversion conversion;
    MigrationIds ids;
};

// The conversion on a short-lived background worker: the settings are copied
// to it and the result copied back. Not a coroutine, so the settings can
// move to the worker (see worker_task.h).
QCoro::Task<Converted> oldToNowTask(Json settings, MigrationIds ids)
{
    return onWorker([s = std::move(settings), table = std::move(ids)]() mutable {
        Converted out;
        out.conversion = oldToNow(std::move(s), table);
        out.ids = std::move(table);
        return out;
    });
}

bool hasRows(const MigrationData& data)
{
    return !data.profiles.isEmpty() || !data.scripts.isEmpty() || !data.rules.isEmpty() || !data.links.isEmpty();
}

QCoro::Task<void> restoreToDatabase(MigrationData data)
{
    auto restoring = database().restore(std::move(data.profiles), std::move(data.scripts), std::move(data.rules),
                                        std::move(data.links), std::move(data.proxyGroups));
    co_await restoring;
}

} // namespace

Migration::Migration(PreferencesStore* store, platform::ProtectedStorage& secrets, QString homeDir,
                     RestoreRows restoreRows)
    : store_(store), secrets_(secrets), homeDir_(std::move(homeDir)), restoreRows_(std::move(restoreRows))
{}

QCoro::Task<Config> Migration::migrationIfNeeded()
{
    Preferences prefs(store_, secrets_);
    storedVersion_ = prefs.getVersion();
    std::optional<Json> settings = prefs.getConfigMap();
    // A stored text that is no JSON object cannot be read, which is not the
    // same as no settings at all.
    const bool unreadable = !settings && store_ && store_->contains(configKey);

    if (storedVersion_ == currentVersion) {
        if (!settings && !unreadable)
            co_return defaultConfig();
        if (unreadable)
            throw MigrationError(damagedText.toStdString());
        try {
            co_return Config::realFromJson(settings, secrets_);
        } catch (const std::exception&) {
            // The old layout stored under version 1 has this key.
            if (!settings->contains("proxiesStyle"))
                throw MigrationError(damagedText.toStdString());
        }
        storedVersion_ = 0;
    }
    auto migrating = migrate(std::move(settings));
    co_return co_await migrating;
}

QCoro::Task<Config> Migration::migrate(std::optional<Json> settings)
{
    if (!store_)
        co_return defaultConfig();
    Preferences prefs(store_, secrets_);
    MigrationData data;
    data.configMap = settings;
    bool hadClashConfig = false;
    std::optional<MigrationIds> ids;
    QList<MigratedFile> files;

    if (storedVersion_ == 0 && settings) {
        Json s = std::move(*settings);
        if (auto clash = prefs.getClashConfigMap()) {
            s["patchClashConfig"] = std::move(*clash);
            hadClashConfig = true;
        }
        // A table kept by a run that was cut short: the same ids again.
        MigrationIds table;
        try {
            if (auto kept = store_->getString(idsKey))
                table = MigrationIds::fromText(*kept).value_or(MigrationIds{});
        } catch (const PreferencesError&) {
            // not ours to read: fresh ids
        }
        if (!table.time.isValid())
            table.time = QDateTime::currentDateTime();
        auto converting = oldToNowTask(std::move(s), std::move(table));
        Converted converted = co_await converting;
        data = std::move(converted.conversion.data);
        files = std::move(converted.conversion.files);
        ids = std::move(converted.ids);
    }

    // Everything is read before the first write: a failure up to here has
    // changed nothing.
    const Config config = Config::realFromJson(data.configMap, secrets_);
    keepOldTexts();
    if (ids && !ids->ids.isEmpty() && !store_->setString(idsKey, ids->toText()))
        throw MigrationError("The settings could not be migrated: the preferences cannot be written.");
    if (!files.isEmpty()) {
        auto writing = onWorker([files, home = homeDir_] {
            writeMigratedFiles(files, home, home);
            return true;
        });
        co_await writing;
    }
    if (hasRows(data)) {
        auto restoring = restoreRows_(std::move(data));
        co_await restoring;
    }
    // The settings, the version and the removal of the old values in one
    // write: a store that keeps the old values keeps the old version too.
    PreferencesChanges alongside;
    if (hadClashConfig)
        alongside.remove.append(clashConfigKey);
    if (ids)
        alongside.remove.append(idsKey);
    if (!prefs.saveConfigWithVersion(config, alongside))
        throw MigrationError("The settings could not be migrated: the preferences cannot be written.");
    co_return config;
}

void Migration::keepOldTexts()
{
    for (const auto& [key, name] :
         {std::pair{configKey, configBackupName}, std::pair{clashConfigKey, clashConfigBackupName}}) {
        std::optional<QString> text;
        try {
            text = store_->getString(key);
        } catch (const PreferencesError&) {
            continue; // not a text: nothing this migration reads
        }
        if (!text || secrets_.get(name))
            continue;
        if (!secrets_.put(name, text->toUtf8()))
            throw MigrationError(
                "The settings could not be migrated: the old settings cannot be kept in protected storage.");
    }
}

Migration& migration()
{
    static Migration instance(preferencesStore(), platform::protectedStorage(), appPath().homeDirPath(),
                              &restoreToDatabase);
    return instance;
}

} // namespace tovra
