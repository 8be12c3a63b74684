#pragma once
// What the shell and its pages ask of the profile list, the core's set-up
// and the proxy: the current profile, a profile stored and made current, the
// current one applied to the core again, the groups of a profile forgotten,
// the outbound mode changed and the changed configuration sent, the proxy
// started and stopped. The run's works on the profiles and set-up actions; a
// test hands its own.
#include "enum/enum.h"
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
    // The outbound mode stored in the settings ("GLOBAL" made the current
    // group for global); the core hears of it with the next configuration.
    virtual void changeMode(Mode mode) = 0;
    // The changed configuration sent to the core now; failures are reported
    // there, not passed on.
    virtual QCoro::Task<void> updateConfigNow() = 0;
    // The proxy started or stopped; ends when it did.
    virtual QCoro::Task<void> startProxy() = 0;
    virtual QCoro::Task<void> stopProxy() = 0;
};

} // namespace tovra::pages::account
