/*
 * Saves and reads the client's settings as JSON text in the preferences store, with the WebDAV
 * password held in protected storage. Both save methods follow one order: keep the password, write
 * the settings, then drop a stored password the settings no longer have. A failure in the first
 * two steps ends the save with false; one in the last is only logged.
 */
#include "preferences/preferences.h"

#include "common/app_path.h"
#include "common/preferences_store.h"
#include "models/config.h"
#include "platform/protected_storage/protected_storage.h"

#include <QtDebug>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {
// Names of data already on disk. The map getters repeat two of them as literals, so a change here
// must be made there too.
const QString configKey = u"config"_s;
const QString versionKey = u"version"_s;
const QString clashConfigKey = u"clash_config"_s;
} // namespace

Preferences::Preferences(PreferencesStore* store, platform::ProtectedStorage& secrets)
    : store_(store), secrets_(secrets)
{}

bool Preferences::keepPassword(const Config& config)
{
    // Nothing to keep counts as success, so settings without a password can still be saved.
    if (!config.davProps || config.davProps->password.isEmpty())
        return true;
    const QString secretName = QString::fromLatin1(webDavPasswordName);
    const QByteArray password = config.davProps->password.toUtf8();
    // The secret goes first: a settings text without it must never be
    // stored while the password has nowhere else to live.
    if (secrets_.get(secretName) != password && !secrets_.put(secretName, password)) {
        qWarning() << "preferences: the WebDAV password could not be kept in protected storage; settings not saved";
        return false;
    }
    return true;
}

// Call this only after the settings are written: dropping the password earlier would lose it for
// the old settings if that write failed.
void Preferences::dropPasswordUnlessKept(const Config& config)
{
    const bool hasPassword = config.davProps && !config.davProps->password.isEmpty();
    if (!hasPassword && !secrets_.remove(QString::fromLatin1(webDavPasswordName)))
        qWarning() << "preferences: the old WebDAV password could not be removed from protected storage";
}

bool Preferences::saveConfig(const Config& config)
{
    if (!store_ || !keepPassword(config))
        return false;
    if (!store_->setString(configKey, QString::fromStdString(toJson(config).dump())))
        return false;
    dropPasswordUnlessKept(config);
    return true;
}

bool Preferences::saveConfigWithVersion(const Config& config, const PreferencesChanges& alongside)
{
    if (!store_ || !keepPassword(config))
        return false;
    PreferencesChanges changes = alongside;
    // Both entries join the caller's changes so that a single apply stores settings and version
    // together.
    changes.set.append({configKey, toJson(config).dump()});
    changes.set.append({versionKey, Json(1)});
    if (!store_->apply(changes))
        return false;
    dropPasswordUnlessKept(config);
    return true;
}

std::optional<Json> Preferences::objectUnder(const char* key) const
{
    if (!store_)
        return std::nullopt;
    try {
        auto text = store_->getString(QString::fromLatin1(key));
        if (!text)
            return std::nullopt;
        const QByteArray bytes = text->toUtf8();
        // The final false makes malformed text come back as a discarded value instead of an
        // exception. Text such as "[1]" parses but is refused, being no object.
        Json j = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        if (j.is_discarded() || !j.is_object())
            return std::nullopt;
        return j;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<Json> Preferences::getConfigMap() const { return objectUnder("config"); }

qint64 Preferences::getVersion() const
{
    if (!store_)
        return 0;
    return store_->getInt(versionKey).value_or(0);
}

bool Preferences::setVersion() { return store_ && store_->setInt(versionKey, 1); }

std::optional<Json> Preferences::getClashConfigMap() const { return objectUnder("clash_config"); }

void Preferences::clearClashConfig()
{
    if (store_)
        store_->remove(clashConfigKey);
}

PreferencesStore* preferencesStore()
{
    // Opened once per process: a failed opening leaves null for good, with no second try.
    static const std::unique_ptr<PreferencesStore> store = [] {
        const QString path = appPath().sharedPreferencesPath();
        QString error;
        auto opened = PreferencesStore::open(path, &error);
        if (!opened)
            qWarning().noquote() << "preferences: the store did not open:" << error;
        return opened;
    }();
    return store.get();
}

Preferences& preferences()
{
    // The store is built before this instance finishes construction, so at exit it is destroyed
    // after it and the raw pointer held here stays valid.
    static Preferences instance(preferencesStore(), platform::protectedStorage());
    return instance;
}

} // namespace tovra
