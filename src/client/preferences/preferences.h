#pragma once
// The client's own settings in the preferences store: the settings record
// under "config", the settings-format version under "version" and the legacy
// core overrides under "clash_config". Other parts of the client keep their
// keys in the same store directly (preferencesStore()).
//
// When the store did not open, every operation touches nothing and gives
// false, 0 or nothing; the reason was logged once, when opening failed.
#include "common/json.h"
#include "common/preferences_store.h"

#include <QtGlobal>

#include <optional>

namespace tovra {

namespace platform {
class ProtectedStorage;
}
struct Config;

class Preferences {
public:
    // `store` may be null (the store did not open).
    Preferences(PreferencesStore* store, platform::ProtectedStorage& secrets);

    bool isInit() const { return store_ != nullptr; }

    // Stores the settings; the WebDAV password goes to protected storage, and
    // is removed from there when no WebDAV settings remain. False when the
    // store did not open or a write failed (then nothing changed).
    bool saveConfig(const Config& config);
    // saveConfig and setVersion in one write of the store, together with the
    // other changes in `alongside`: all of them are stored or none (the
    // WebDAV password, which goes first, may then stay in protected storage).
    bool saveConfigWithVersion(const Config& config, const PreferencesChanges& alongside = {});
    // The stored settings as a JSON object; nothing when absent, unreadable,
    // or not an object.
    std::optional<Json> getConfigMap() const;
    // 0 when absent; a stored value of another kind raises a PreferencesError.
    qint64 getVersion() const;
    bool setVersion();
    std::optional<Json> getClashConfigMap() const;
    void clearClashConfig();

private:
    // Keeps the settings' WebDAV password in protected storage; false when it
    // could not.
    bool keepPassword(const Config& config);
    void dropPasswordUnlessKept(const Config& config);
    std::optional<Json> objectUnder(const char* key) const;

    PreferencesStore* store_;
    platform::ProtectedStorage& secrets_;
};

// The process-wide store in the home directory, opened on first use; null
// when it could not be opened.
PreferencesStore* preferencesStore();
Preferences& preferences();

} // namespace tovra
