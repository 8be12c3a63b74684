/*
 * Answers the shell's service interfaces by forwarding to the run: to its cells, to the action
 * notifiers and to the process-wide runtime configuration. connectToRun builds the objects over
 * one container, and they meet only there: the group list that the profile control empties is a
 * cell, not a member. The profile, TUN and settings controls hold a plain reference and need the
 * container alive at each call. The node groups and the frame hooks hold a QPointer and test it
 * before they read a cell themselves.
 */
#include "pages/tovra/shell/shell_run_services.h"

#include "pages/tovra/shell/node_delays.h"
#include "pages/tovra/shell/run_settings_control.h"

#include "pages/tovra/account/tovra_shell_services.h"

#include "actions/common_action.h"
#include "actions/detached_task.h"
#include "actions/profiles_action.h"
#include "actions/proxies_action.h"
#include "actions/setup_action.h"
#include "actions/update_prompt.h"
#include "common/locale_string.h"
#include "helper/windows.h"
#include "l10n/locale_resolution.h"
#include "platform/desktop/frame_hook.h"
#include "profile_config/tovra_runtime_config.h"
#include "providers/app_state_cells.h"
#include "providers/config_read_cells.h"
#include "providers/derived_cells.h"
#include "providers/service_cells.h"
#include "providers/settings_cells.h"
#include "providers/state_container.h"
#include "common/traced_error.h"

#include <QPointer>

#include <stdexcept>

namespace tovra::pages::shell {

void connectToRun(account::TovraShellServices& services, StateContainer& cells)
{
    // Each object passes into the ownership of `services`. This one takes no cells, as its calls
    // go to the process-wide holder.
    services.setRuntimeProfiles(std::make_unique<RunRuntimeProfiles>());
    services.setProfiles(std::make_unique<RunProfileControl>(cells));
    services.setNodeGroups(std::make_unique<RunNodeGroups>(cells));
    services.setNodeSelection(std::make_unique<RunNodeSelection>(cells));
    services.setTun(std::make_unique<RunTunControl>(cells));
    services.setSettings(std::make_unique<RunSettingsControl>(cells));
    services.setFrameHooks(std::make_unique<RunFrameHooks>(cells));
}

// ---- the runtime configuration ------------------------------------------------

QCoro::Task<Profile> RunRuntimeProfiles::saveRuntimeProfile(QByteArray bytes, Profile profile,
                                                            std::optional<SubscriptionInfo> info)
{
    return tovraRuntimeConfig().saveTovraRuntimeProfile(std::move(bytes), std::move(profile), std::move(info));
}

QCoro::Task<std::optional<Profile>> RunRuntimeProfiles::restoreRuntimeProfile(Profile profile)
{
    return tovraRuntimeConfig().restoreTovraRuntimeProfileFromCache(std::move(profile));
}

bool RunRuntimeProfiles::hasRuntimeConfig(const std::optional<Profile>& profile) const
{
    return tovraRuntimeConfig().hasTovraRuntimeConfig(profile);
}

void RunRuntimeProfiles::clearRuntimeConfig() { tovraRuntimeConfig().clearTovraRuntimeConfig(); }

void RunRuntimeProfiles::clearRuntimeCache() { tovraRuntimeConfig().clearTovraRuntimeCache(); }

void RunRuntimeProfiles::scrubLegacyProfileFiles() { tovraRuntimeConfig().scrubLegacyTovraProfileFiles(); }

// ---- the profiles -------------------------------------------------------------

std::optional<Profile> RunProfileControl::currentProfile() const { return cells_.read(currentProfileProvider()); }

void RunProfileControl::makeProfileCurrent(const Profile& profile)
{
    // The profile is handed to the list before the id points at it. The other way round, whoever
    // reacts to the new id could look for a profile that is not there yet.
    cells_.notifier(profilesActionProvider()).putProfile(profile);
    cells_.set(currentProfileIdProvider(), profile.id);
}

QCoro::Task<void> RunProfileControl::applyProfile()
{
    return cells_.notifier(setupActionProvider()).applyProfile(true, true);
}

void RunProfileControl::forgetProfileGroups(std::optional<qint64> profileId)
{
    // The empty list is set before the state is invalidated, so that a new reading of the state
    // meets the empty list and not the groups of the profile being left.
    cells_.set(groupsProvider(), QList<Group>{});
    cells_.invalidate(currentGroupsStateProvider());
    // These two cells exist once per profile id. With id 7 only the entries of profile 7 are
    // invalidated and those of profile 8 stay; with no id there is no entry to name, and only the
    // groups above are forgotten.
    if (profileId) {
        cells_.invalidate(setupStateProvider()(*profileId));
        cells_.invalidate(clashConfigProvider()(*profileId));
    }
}

void RunProfileControl::clearCurrentProfileId() { cells_.set(currentProfileIdProvider(), std::nullopt); }

void RunProfileControl::changeMode(Mode mode) { cells_.notifier(setupActionProvider()).changeMode(mode); }

QCoro::Task<void> RunProfileControl::updateConfigNow()
{
    return cells_.notifier(setupActionProvider()).updateConfigNow();
}

// Start and stop are one operation with opposite flags: true here, false in stopProxy. The task
// comes back unawaited, so the caller decides whether to wait.
QCoro::Task<void> RunProfileControl::startProxy() { return cells_.notifier(setupActionProvider()).updateStatus(true); }

QCoro::Task<void> RunProfileControl::stopProxy() { return cells_.notifier(setupActionProvider()).updateStatus(false); }

// ---- the core's groups --------------------------------------------------------

QList<Group> RunNodeGroups::currentGroups() const
{
    // A container that is gone gives the same answer as a core without groups: an empty list.
    return cells_ ? cells_->read(currentGroupsStateProvider()).value : QList<Group>{};
}

QCoro::Task<void> RunNodeGroups::updateGroups()
{
    // With the container gone the task simply ends, which the caller cannot tell from a finished
    // update. A QCoro task runs at once up to its first wait, so this test and the call below
    // happen within the caller's own call.
    QPointer<StateContainer> state = cells_;
    if (!state)
        co_return;
    auto updating = state->notifier(proxiesActionProvider()).updateGroups();
    co_await updating;
}

QCoro::Task<bool> RunNodeGroups::testNodeDelays(GatewayClientConfig config, Group group, QList<Proxy> proxies)
{
    // The qualified name reaches the free function. Unqualified, it would find this method first,
    // which takes no cells, and the call would not compile.
    return shell::testNodeDelays(cells_, std::move(config), std::move(group), std::move(proxies));
}

// ---- TUN and the chained exit proxy ---------------------------------------------

RunTunControl::RunTunControl(StateContainer& cells) : cells_(cells), realTunWatch_(cells.hold(realTunEnableProvider()))
{}

QCoro::Task<WindowsHelperServiceStatus> RunTunControl::ensureHelperServiceReady()
{
    return windows().ensureHelperServiceReady();
}

// Changes only what is wanted, in the configuration patch. The state in effect is a cell of its
// own, read by realTunEnabled and written by setRealTunEnabled, and the two may differ for a
// while.
void RunTunControl::setTunWanted(bool enable)
{
    cells_.update(patchClashConfigProvider(), [enable](PatchClashConfig config) {
        config.tun.enable = enable;
        return config;
    });
}

bool RunTunControl::realTunEnabled() const { return cells_.read(realTunEnableProvider()); }

void RunTunControl::setRealTunEnabled(bool enable) { cells_.set(realTunEnableProvider(), enable); }

void RunTunControl::disableVpn()
{
    cells_.update(vpnSettingProvider(), [](VpnProps vpn) {
        vpn.enable = false;
        return vpn;
    });
}

void RunTunControl::updateConfigDebounce() { cells_.notifier(setupActionProvider()).updateConfigDebounce(); }

bool RunTunControl::saveChainSettings(const TovraChainSettings& settings) { return saveTovraChainSettings(settings); }

TovraChainSettings RunTunControl::loadChainSettings() const { return loadTovraChainSettings(); }

TovraChainInRun RunTunControl::chainInRun() const
{
    // The three values are read without a wait in between, so they describe one moment. The mode
    // comes from the same patch that setTunWanted changes.
    return {cells_.read(tovraChainInCoreProvider()), cells_.read(isStartProvider()),
            cells_.read(patchClashConfigProvider()).mode};
}

void RunTunControl::watchChainInRun(QObject* owner, std::function<void()> changed)
{
    // The parameter is generic because the three cells hold different types, and its value is
    // dropped: `changed` is only a wake-up, after which chainInRun gives the new state. The patch
    // is watched whole, so a change of its TUN switch can wake the owner although the mode is the
    // same.
    auto wake = [changed = std::move(changed)](const auto&) { changed(); };
    cells_.listen(tovraChainInCoreProvider(), owner, wake);
    cells_.listen(isStartProvider(), owner, wake);
    cells_.listen(patchClashConfigProvider(), owner, wake);
}

// ---- the frame ----------------------------------------------------------------

void RunFrameHooks::afterNextFrame(std::function<void()> work)
{
    // Without the container the work is dropped, not run at once, so nothing may depend on it
    // being called.
    if (cells_)
        cells_->read(frameHookProvider())->afterNextFrame(std::move(work));
}

brand::TextContext RunFrameHooks::textContext() const
{
    if (!cells_)
        return brand::TextContext{};
    // Worked out anew at each call from the locale setting and the system's preferred locales, so
    // a changed setting shows in the next context without anything to refresh here.
    return brand::textContextFor(appLocale(cells_->read(appSettingProvider()).locale, systemPreferredLocales()));
}

void RunFrameHooks::openUpdatePrompt(const Json& update)
{
    // Detached, so the caller goes on while the update result is handled; updatePromptShown tells
    // later whether a prompt is up.
    if (cells_)
        runDetached(cells_->notifier(commonActionProvider()).checkUpdateResultHandle(update, true),
                    QStringLiteral("update prompt"));
}

bool RunFrameHooks::updatePromptShown() const
{
    // Either cell is enough: an update that blocks counts as shown even while the visible flag is
    // false. A container that is gone counts as no prompt.
    return cells_ && (cells_->read(forceUpdateBlockingProvider()) || cells_->read(updatePromptVisibleProvider()));
}

} // namespace tovra::pages::shell
