/*
 * Fills a services object with hooks, each a function that forwards to the run. connectToRun sets
 * those for the sign-out and the runtime configuration, and calls connectProfilesToRun for those
 * on the current profile and its groups. Hooks on the cells capture a plain pointer to the
 * container, so they must not be called once it is gone. Hooks on the runtime configuration
 * capture nothing and ask for the process-wide holder at each call.
 */
#include "tovra_shell_services.h"

#include "actions/profiles_action.h"
#include "actions/setup_action.h"
#include "providers/app_state_cells.h"
#include "providers/config_read_cells.h"
#include "providers/derived_cells.h"
#include "profile_config/tovra_runtime_config.h"
#include "providers/settings_cells.h"
#include "providers/state_container.h"

#include <QDateTime>

namespace tovra::shell {

// The clock is the one hook set here, so it works before any run is connected. Calling a
// std::function that is still empty throws, so the others need a test first.
TovraShellServices::TovraShellServices(GatewayClient& gateway, TovraSessionStore& sessions, QObject* parent)
    : QObject(parent), nowMs([] { return QDateTime::currentMSecsSinceEpoch(); }), gateway_(gateway), sessions_(sessions)
{}

void TovraShellServices::connectToRun(TovraShellServices& services, StateContainer& cells)
{
    StateContainer* state = &cells;
    services.clearRuntimeConfig = [] { tovraRuntimeConfig().clearTovraRuntimeConfig(); };
    services.clearRuntimeCache = [] { tovraRuntimeConfig().clearTovraRuntimeCache(); };
    // Gives back the task of the stop, so a caller can wait for it before clearing the current
    // profile.
    services.stopProxy = [state] { return state->notifier(setupActionProvider()).updateStatus(false); };
    services.clearCurrentProfileId = [state] { state->set(currentProfileIdProvider(), std::nullopt); };
    services.scrubLegacyProfileFiles = [] { tovraRuntimeConfig().scrubLegacyTovraProfileFiles(); };
    connectProfilesToRun(services, cells);
    services.saveRuntimeProfile = [](QByteArray bytes, Profile profile, std::optional<SubscriptionInfo> info) {
        return tovraRuntimeConfig().saveTovraRuntimeProfile(std::move(bytes), std::move(profile), std::move(info));
    };
    services.restoreRuntimeProfile = [](Profile profile) {
        return tovraRuntimeConfig().restoreTovraRuntimeProfileFromCache(std::move(profile));
    };
    services.hasRuntimeConfig = [](const std::optional<Profile>& profile) {
        return tovraRuntimeConfig().hasTovraRuntimeConfig(profile);
    };
}

void TovraShellServices::connectProfilesToRun(TovraShellServices& services, StateContainer& cells)
{
    StateContainer* state = &cells;
    services.currentProfile = [state] { return state->read(currentProfileProvider()); };
    services.makeProfileCurrent = [state](const Profile& profile) {
        state->notifier(profilesActionProvider()).putProfile(profile);
        // Second, so that the id does not name a profile before the list has been handed it.
        state->set(currentProfileIdProvider(), profile.id);
    };
    services.applyProfile = [state] { return state->notifier(setupActionProvider()).applyProfile(true, true); };
    services.forgetProfileGroups = [state](std::optional<qint64> profileId) {
        state->set(groupsProvider(), QList<Group>{});
        state->invalidate(currentGroupsStateProvider());
        // The groups are forgotten with or without an id; only the cells kept per profile need
        // one.
        if (profileId) {
            state->invalidate(setupStateProvider()(*profileId));
            state->invalidate(clashConfigProvider()(*profileId));
        }
    };
}

} // namespace tovra::shell
