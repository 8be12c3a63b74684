#pragma once
// The holder of the service's runtime configuration, as the shell sees it:
// a downloaded configuration checked, kept in memory and cached; the cached
// copy restored; and what a sign-out or a lost plan removes. The run's is the
// process-wide holder; a test hands its own.
#include "models/profile.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tovra::pages::account {

class RuntimeProfileStore {
public:
    virtual ~RuntimeProfileStore() = default;

    // The download made the runtime profile (fails, changing nothing, when
    // the configuration is refused).
    virtual QCoro::Task<Profile> saveRuntimeProfile(QByteArray bytes, Profile profile,
                                                    std::optional<SubscriptionInfo> info) = 0;
    // The cached copy, none when there is none or it cannot be read.
    virtual QCoro::Task<std::optional<Profile>> restoreRuntimeProfile(Profile profile) = 0;
    // The profile's configuration is in memory.
    virtual bool hasRuntimeConfig(const std::optional<Profile>& profile) const = 0;
    virtual void clearRuntimeConfig() = 0;
    virtual void clearRuntimeCache() = 0;
    // Old runtime-profile files overwritten with the placeholder (start-up).
    virtual void scrubLegacyProfileFiles() = 0;
};

} // namespace tovra::pages::account
