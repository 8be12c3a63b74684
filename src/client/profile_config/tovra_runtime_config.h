#pragma once
// The service's runtime profile: the configuration the service hands out never
// stands in a profile file in the clear. It lives in memory, bound to the one
// profile labelled "tovra" or "tovra(N)", whose file holds only a placeholder;
// a copy survives restarts in one encrypted cache file in the home directory,
// under a key kept in protected storage. Old profile files that still hold the
// service's configuration are replaced by the placeholder at start-up.
#include "models/profile.h"
#include "profile_config/serial_turns.h"
#include "profile_config/usable_nodes.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tovra {

using namespace Qt::StringLiterals;

namespace platform {
class ProtectedStorage;
}

// What every runtime profile file (and "config.yaml") holds: 193 bytes.
extern const QString tovraRuntimePlaceholder;
inline const QString tovraRuntimeCacheFileName = u"tovra_runtime_cache.v1"_s;
inline const QString tovraRuntimeCacheKeyName = u"tovra_runtime_cache_key_v1"_s;
inline const QString tovraNoUsableNodesText = u"暂无可用节点，请先购买套餐或更新节点配置。"_s;

// "tovra" or "tovra(" digits ")", after trimming, in any case.
bool isTovraRuntimeProfileLabel(const std::optional<QString>& label);
bool isTovraRuntimeProfile(const std::optional<Profile>& profile);

class TovraRuntimeConfig {
public:
    // The core's verdict on a configuration text: "" accepted, else its
    // message; none when the core gave no answer.
    using Validator = std::function<QCoro::Task<std::optional<QString>>(QByteArray)>;

    TovraRuntimeConfig(platform::ProtectedStorage& secrets, Validator validator);

    // The YAML as UTF-8 bytes: a profile of megabytes is held once, in the
    // form the core is sent, and never widened to UTF-16.
    std::optional<QByteArray> getTovraRuntimeConfig(std::optional<qint64> profileId) const;
    // Holds the YAML (valid UTF-8) in memory for the profile (a save does
    // this after its checks; the configuration readers of tests set it
    // directly).
    void setTovraRuntimeConfig(qint64 profileId, QByteArray yaml)
    {
        runtimeProfileConfigs_.insert(profileId, std::move(yaml));
    }
    // True for anything but a runtime profile; for one, whether its YAML is
    // in memory.
    bool hasTovraRuntimeConfig(const std::optional<Profile>& profile) const;

    // Installs downloaded YAML for the profile: memory, placeholder file,
    // cache. Fails with a ProfileConfigError (no usable nodes, rejected by
    // the core, not UTF-8) before anything changed, or a FileError when the
    // placeholder cannot be written. The caller stores the returned profile.
    QCoro::Task<Profile> saveTovraRuntimeProfile(QByteArray bytes, Profile profile,
                                                 std::optional<SubscriptionInfo> subscriptionInfo);
    // The profile rebuilt from the cache, or none on any failure. Saves and
    // restores run one at a time in call order.
    QCoro::Task<std::optional<Profile>> restoreTovraRuntimeProfileFromCache(Profile profile);

    void clearTovraRuntimeConfig();
    void clearTovraRuntimeCache();
    // Replaces the profile files that still hold the service's configuration
    // with the placeholder; the count replaced. A failed read or write stops
    // it with a FileError.
    int scrubLegacyTovraProfileFiles();

private:
    QCoro::Task<bool> accepted(QByteArray yaml);
    QCoro::Task<void> saveCache(QByteArray yaml, std::optional<SubscriptionInfo> info);
    std::optional<QByteArray> secretKey();

    platform::ProtectedStorage& secrets_;
    Validator validator_;
    QHash<qint64, QByteArray> runtimeProfileConfigs_;
    SerialTurns turns_;
    // The cache file's writes on workers, and the clears that outdate them.
    struct CacheWrites {
        std::mutex mutex;
        quint64 generation = 0;
    };
    std::shared_ptr<CacheWrites> cacheWrites_ = std::make_shared<CacheWrites>();
};

// The process-wide one: protected storage of the user, validation by the core.
TovraRuntimeConfig& tovraRuntimeConfig();

} // namespace tovra
