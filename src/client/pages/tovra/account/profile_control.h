#pragma once
// What the shell asks of the profile list and the proxy: the current
// profile, a profile stored and made current, the current one applied to the
// core again, the groups of a profile forgotten, the proxy stopped. The run's
// works on the profiles and set-up actions; a test hands its own.
#include "models/profile.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace tovra::pages::account {

class ProfileControl {
public:
    virtual ~ProfileControl() = default;

    virtual std::optional<Profile> currentProfile() const = 0;
    // Stored in the list and made current.
    virtual void makeProfileCurrent(const Profile& profile) = 0;
    // The current profile applied to the core again, forced and without a
    // loading indicator.
    virtual QCoro::Task<void> applyProfile() = 0;
    // No plan: the groups emptied and read again, and the set-up and
    // configuration of the profile with this id (when any) read again.
    virtual void forgetProfileGroups(std::optional<qint64> profileId) = 0;
    // Sign-out: no current profile.
    virtual void clearCurrentProfileId() = 0;
    virtual QCoro::Task<void> stopProxy() = 0;
};

} // namespace tovra::pages::account
