#pragma once
// The shell's runtime profile: the service's configuration kept in step with
// the account's plan, made current and handed to the core, and the automatic
// delay test of the nodes it shows.
//
// It reads the client data (the delay test's settings), which it is given
// when made; the parts above it (account, account actions, session, TUN)
// call it.
#include "gateway/gateway_records.h"
#include "pages/tovra/account/shell_part_context.h"
#include "models/group.h"
#include "models/profile.h"
#include "models/proxy.h"

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tovra::pages::account {

class TovraShellClientData;

// The shown group and its nodes that the automatic delay test works on.
struct NodeDelayTarget {
    Group group;
    QList<Proxy> proxies;
};

// How a sync of the runtime profile goes: whether the profile is made current
// and handed to the core, whether (and how forcefully) its nodes are tested
// afterwards, whether a fresh download is forced past a profile still fresh,
// and whether a failure stays unsaid.
struct RuntimeSyncOptions {
    bool apply = true;
    bool autoTestDelay = true;
    bool forceDelayTest = false;
    bool forceRuntimeRefresh = false;
    bool silent = false;
};

// What a sync came to: whether a usable runtime profile is in place, and
// whether a failure was the configuration's refusal (by the core, or by the
// client's own check) rather than a failure to reach the service.
struct RuntimeSyncOutcome {
    bool inPlace = false;
    bool refused = false;
};

class TovraShellRuntimeProfile : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

public:
    TovraShellRuntimeProfile(ShellPartContext& context, const TovraShellClientData& clientData);

    // Keeps the runtime profile in step with the account's plan: removed
    // without an active plan, reused while fresh, else downloaded, else the
    // cached copy. Tells whether a usable runtime profile is in place, and
    // a refused configuration from other failures. Never fails; unless
    // silent, a failure is shown as a transient message.
    QCoro::Task<RuntimeSyncOutcome> syncRuntimeProfileForAccount(GatewaySession session, GatewayAccount account,
                                                                 RuntimeSyncOptions options = {});
    // Downloads, checks and installs the service's configuration and makes
    // it current (and applies it); any failure is passed on and leaves the
    // runtime profile in place as it was.
    QCoro::Task<Profile> installRuntimeProfile(GatewaySession session, bool apply);
    QCoro::Task<std::optional<Profile>> restoreFreshRuntimeProfile(bool apply);
    // The cached copy, whatever its age, made current (and applied).
    QCoro::Task<bool> restoreRuntimeProfileFromCache(bool apply);
    QCoro::Task<void> clearRuntimeProfileForNoPlan(bool stopService = true);
    // False only while a runtime profile with its configuration in memory,
    // updated less than 8 h ago, is current.
    bool runtimeProfileNeedsRefresh() const;

    // The runtime profile's pieces; the cached copy as a profile.
    QCoro::Task<std::optional<Profile>> restoreCachedRuntimeProfile();
    std::optional<Profile> currentProfile() const;
    bool hasRuntimeConfig(const std::optional<Profile>& profile) const;
    // A current profile the core can run: none is no configuration at all.
    bool workingProfileInPlace() const;

    // The delay test of the shown nodes, once per runtime profile unless
    // forced, one at a time; failures are not reported.
    QCoro::Task<void> runAutoTestNodeDelay(bool force, qint64 profileId);
    // The shown group with at least one node: up to 12 looks, the groups
    // read from the core again between them; none when there is none.
    QCoro::Task<std::optional<NodeDelayTarget>> waitForDisplayNodeGroup();
    bool autoDelayTesting() const { return autoDelayTesting_; }
    std::optional<qint64> lastAutoDelayProfileId() const { return lastAutoDelayProfileId_; }

private:
    // The automatic delay test of the shown nodes of a runtime profile
    // (forced: even when that profile's nodes were tested already).
    void autoTestNodeDelay(bool force, qint64 profileId);
    // The profile to rebuild a runtime profile on: the current one when it
    // is one, else a new one labelled "tovra".
    Profile runtimeProfileTemplate() const;
    QCoro::Task<void> makeCurrentAndApply(Profile profile, bool apply);

    ShellPartContext& context_;
    const TovraShellClientData& clientData_;
    bool autoDelayTesting_ = false;
    std::optional<qint64> lastAutoDelayProfileId_;
};

} // namespace tovra::pages::account
