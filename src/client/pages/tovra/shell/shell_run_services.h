#pragma once
// The run fills the shell's services with its own side of each interface:
// the process-wide runtime configuration holder, the profile list and the
// proxy on its cells, the core's groups and the delay test, the road of a
// node choice, the TUN switch and the chained exit proxy, the settings page's settings and rules
// (run_settings_control.h), the window's frame hooks. The run calls
// connectToRun once, before the frame loads; a test hands only the part it
// needs (each class here is the run's, made on the cells it is given).
#include "pages/tovra/account/frame_hooks.h"
#include "pages/tovra/account/node_group_control.h"
#include "pages/tovra/account/node_selection.h"
#include "pages/tovra/account/profile_control.h"
#include "pages/tovra/account/runtime_profile_store.h"
#include "pages/tovra/account/tun_control.h"
#include "pages/tovra/shell/run_node_selection.h"
#include "providers/state_container.h"

#include <QPointer>

#include <memory>

namespace tovra::pages::account {
class TovraShellServices;
} // namespace tovra::pages::account

namespace tovra::pages::shell {

// Every interface, on the run's cells and the process-wide runtime
// configuration; `cells` must outlive `services`.
void connectToRun(account::TovraShellServices& services, StateContainer& cells);

// The process-wide runtime configuration holder.
class RunRuntimeProfiles : public account::RuntimeProfileStore {
public:
    QCoro::Task<Profile> saveRuntimeProfile(QByteArray bytes, Profile profile,
                                            std::optional<SubscriptionInfo> info) override;
    QCoro::Task<std::optional<Profile>> restoreRuntimeProfile(Profile profile) override;
    bool hasRuntimeConfig(const std::optional<Profile>& profile) const override;
    void clearRuntimeConfig() override;
    void clearRuntimeCache() override;
    void scrubLegacyProfileFiles() override;
};

// The profile list, the current profile and the core's set-up on the cells.
class RunProfileControl : public account::ProfileControl {
public:
    explicit RunProfileControl(StateContainer& cells) : cells_(cells) {}

    std::optional<Profile> currentProfile() const override;
    void makeProfileCurrent(const Profile& profile) override;
    QCoro::Task<void> applyProfile() override;
    void forgetProfileGroups(std::optional<qint64> profileId) override;
    void clearCurrentProfileId() override;
    void changeMode(Mode mode) override;
    QCoro::Task<void> updateConfigNow() override;
    QCoro::Task<void> startProxy() override;
    QCoro::Task<void> stopProxy() override;

protected:
    StateContainer& cells_;
};

// The core's groups on the cells and the automatic delay test.
class RunNodeGroups : public account::NodeGroupControl {
public:
    explicit RunNodeGroups(StateContainer& cells) : cells_(&cells) {}

    QList<Group> currentGroups() const override;
    QCoro::Task<void> updateGroups() override;
    QCoro::Task<bool> testNodeDelays(GatewayClientConfig config, Group group, QList<Proxy> proxies) override;

private:
    QPointer<StateContainer> cells_;
};

// The TUN switch on the cells and the helper-service control, the chain
// settings in their store.
//
// The shell watches the TUN state in effect for as long as it is connected
// to the run: the set-up grants it and lets go, and the switch's wait reads
// it afterwards, so without a watcher the state granted would be gone again
// before anyone saw it.
class RunTunControl : public account::TunControl {
public:
    explicit RunTunControl(StateContainer& cells);

    QCoro::Task<WindowsHelperServiceStatus> ensureHelperServiceReady() override;
    void setTunWanted(bool enable) override;
    bool realTunEnabled() const override;
    void setRealTunEnabled(bool enable) override;
    void disableVpn() override;
    void updateConfigDebounce() override;
    bool saveChainSettings(const TovraChainSettings& settings) override;
    TovraChainSettings loadChainSettings() const override;
    TovraChainInRun chainInRun() const override;
    void watchChainInRun(QObject* owner, std::function<void()> changed) override;

private:
    StateContainer& cells_;
    std::unique_ptr<QObject> realTunWatch_;
};

// The window's frame hook, the locale setting and the update prompt's cells.
class RunFrameHooks : public account::FrameHooks {
public:
    explicit RunFrameHooks(StateContainer& cells) : cells_(&cells) {}

    void afterNextFrame(std::function<void()> work) override;
    brand::TextContext textContext() const override;
    bool updatePromptShown() const override;
    void openUpdatePrompt(const Json& update) override;

private:
    QPointer<StateContainer> cells_;
};

} // namespace tovra::pages::shell
