#include "pages/tovra/shell/shell_run_services.h"

#include "pages/tovra/account/node_delays.h"
#include "pages/tovra/account/tovra_shell_services.h"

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

#include <QPointer>

namespace tovra::shell {

namespace {

QCoro::Task<void> updateCoreGroups(QPointer<StateContainer> state)
{
    if (!state)
        co_return;
    auto updating = state->notifier(proxiesActionProvider()).updateGroups();
    co_await updating;
}

} // namespace

void connectToRun(TovraShellServices& services, StateContainer& cells)
{
    StateContainer* state = &cells;
    services.clearRuntimeConfig = [] { tovraRuntimeConfig().clearTovraRuntimeConfig(); };
    services.clearRuntimeCache = [] { tovraRuntimeConfig().clearTovraRuntimeCache(); };
    services.stopProxy = [state] { return state->notifier(setupActionProvider()).updateStatus(false); };
    services.clearCurrentProfileId = [state] { state->set(currentProfileIdProvider(), std::nullopt); };
    services.scrubLegacyProfileFiles = [] { tovraRuntimeConfig().scrubLegacyTovraProfileFiles(); };
    connectProfilesToRun(services, cells);
    connectTunToRun(services, cells);
    services.saveRuntimeProfile = [](QByteArray bytes, Profile profile, std::optional<SubscriptionInfo> info) {
        return tovraRuntimeConfig().saveTovraRuntimeProfile(std::move(bytes), std::move(profile), std::move(info));
    };
    services.restoreRuntimeProfile = [](Profile profile) {
        return tovraRuntimeConfig().restoreTovraRuntimeProfileFromCache(std::move(profile));
    };
    services.hasRuntimeConfig = [](const std::optional<Profile>& profile) {
        return tovraRuntimeConfig().hasTovraRuntimeConfig(profile);
    };
    connectStartupToRun(services, cells);
}

void connectProfilesToRun(TovraShellServices& services, StateContainer& cells)
{
    StateContainer* state = &cells;
    services.currentProfile = [state] { return state->read(currentProfileProvider()); };
    services.makeProfileCurrent = [state](const Profile& profile) {
        state->notifier(profilesActionProvider()).putProfile(profile);
        state->set(currentProfileIdProvider(), profile.id);
    };
    services.applyProfile = [state] { return state->notifier(setupActionProvider()).applyProfile(true, true); };
    services.forgetProfileGroups = [state](std::optional<qint64> profileId) {
        state->set(groupsProvider(), QList<Group>{});
        state->invalidate(currentGroupsStateProvider());
        if (profileId) {
            state->invalidate(setupStateProvider()(*profileId));
            state->invalidate(clashConfigProvider()(*profileId));
        }
    };
}

void connectStartupToRun(TovraShellServices& services, StateContainer& cells)
{
    QPointer<StateContainer> state = &cells;
    services.afterNextFrame = [state](std::function<void()> work) {
        if (state)
            state->read(frameHookProvider())->afterNextFrame(std::move(work));
    };
    services.textContext = [state] {
        if (!state)
            return TextContext{};
        return textContextFor(appLocale(state->read(appSettingProvider()).locale, systemPreferredLocales()));
    };
    services.updatePromptShown = [state] {
        return state && (state->read(forceUpdateBlockingProvider()) || state->read(updatePromptVisibleProvider()));
    };
    services.currentGroups = [state] {
        return state ? state->read(currentGroupsStateProvider()).value : QList<Group>{};
    };
    services.updateGroups = [state] { return updateCoreGroups(state); };
    services.testNodeDelays = [state](GatewayClientConfig config, Group group, QList<Proxy> proxies) {
        return shell::testNodeDelays(state, std::move(config), std::move(group), std::move(proxies));
    };
}

void connectTunToRun(TovraShellServices& services, StateContainer& cells)
{
    StateContainer* state = &cells;
    services.ensureHelperServiceReady = [] { return windows().ensureHelperServiceReady(); };
    services.setTunWanted = [state](bool enable) {
        state->update(patchClashConfigProvider(), [enable](PatchClashConfig config) {
            config.tun.enable = enable;
            return config;
        });
    };
    services.realTunEnabled = [state] { return state->read(realTunEnableProvider()); };
    services.setRealTunEnabled = [state](bool enable) { state->set(realTunEnableProvider(), enable); };
    services.disableVpn = [state] {
        state->update(vpnSettingProvider(), [](VpnProps vpn) {
            vpn.enable = false;
            return vpn;
        });
    };
    services.updateConfigDebounce = [state] { state->notifier(setupActionProvider()).updateConfigDebounce(); };
    services.saveChainSettings = [](const TovraChainSettings& settings) { return saveTovraChainSettings(settings); };
    services.loadChainSettings = [] { return loadTovraChainSettings(); };
    services.selectProxy = [state](const QString& group, const QString& proxy) {
        state->notifier(profilesActionProvider()).updateCurrentSelectedMap(group, proxy);
        state->notifier(proxiesActionProvider()).changeProxyDebounce(group, proxy);
    };
}

} // namespace tovra::shell
