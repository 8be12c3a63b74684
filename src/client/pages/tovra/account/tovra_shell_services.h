#pragma once
// What the shell's state reaches outside the shell: the gateway client, the
// session store, and the steps of a sign-out that belong to the core link and
// the application state (the runtime configuration in memory and its cache,
// the proxy, the current profile). The run makes one, fills its hooks for its
// cells (shell/shell_run_services.h) and hands it to the QML engine; a test
// makes one with stand-ins:
//
//   TovraShellServices services(gatewayClient(), sessions);
//   connectToRun(services, cells);
//   provideSingleton(engine, services);
//   // QML: TovraShellState { services: TovraShellServices }
#include "enum/enum.h"
#include "gateway/gateway_client_config.h"
#include "models/group.h"
#include "models/profile.h"
#include "profile_config/tovra_chain.h"
#include "pages/tovra/brand/shell_texts.h"
#include "views/qml_singleton.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace tovra {
class GatewayClient;
class StateContainer;
} // namespace tovra

namespace tovra::shell {

class TovraSessionStore;

class TovraShellServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // `gateway` and `sessions` must outlive this object. The hooks start
    // empty (a sign-out then skips them); forRun fills them.
    TovraShellServices(GatewayClient& gateway, TovraSessionStore& sessions, QObject* parent = nullptr);

    static TovraShellServices* create(QQmlEngine* engine, QJSEngine*)
    {
        return providedSingleton<TovraShellServices>(engine);
    }

    GatewayClient& gateway() const { return gateway_; }
    TovraSessionStore& sessions() const { return sessions_; }

    // The local time in milliseconds since the epoch (the resume sync's
    // spacing).
    std::function<qint64()> nowMs;
    // Sign-out, in this order: the runtime configuration in memory, its
    // cache file, the proxy stopped, no current profile.
    std::function<void()> clearRuntimeConfig;
    std::function<void()> clearRuntimeCache;
    std::function<QCoro::Task<void>()> stopProxy;
    std::function<void()> clearCurrentProfileId;
    // Old runtime-profile files overwritten with the placeholder at start-up.
    std::function<void()> scrubLegacyProfileFiles;

    // Runs work after the window's next frame (without the hook: on the next
    // turn of the event loop).
    std::function<void(std::function<void()>)> afterNextFrame;
    // The locale the shell's texts are shown in (without the hook:
    // Simplified Chinese).
    std::function<TextContext()> textContext;
    // A forced update blocks the client, or the update prompt is on screen:
    // no announcement opens then.
    std::function<bool()> updatePromptShown;
    // The automatic delay test of the shown nodes: the core's groups as the
    // client holds them, the groups read from the core again, and the test
    // itself (true when it ran). Without them no node is tested.
    std::function<QList<Group>()> currentGroups;
    std::function<QCoro::Task<void>()> updateGroups;
    std::function<QCoro::Task<bool>(GatewayClientConfig, Group, QList<Proxy>)> testNodeDelays;
    // The pause between two looks for a group with nodes to test.
    std::chrono::milliseconds displayGroupRetryDelay{500};

    // The runtime profile. The current profile (none without hooks); a
    // profile stored in the list and made current; the current profile
    // applied to the core again, forced and without a loading indicator.
    std::function<std::optional<Profile>()> currentProfile;
    std::function<void(const Profile&)> makeProfileCurrent;
    std::function<QCoro::Task<void>()> applyProfile;
    // No plan: the groups emptied and read again, and the set-up and
    // configuration of the profile with this id (when any) read again.
    std::function<void(std::optional<qint64>)> forgetProfileGroups;
    // The runtime configuration holder: a download checked, kept in memory
    // and cached; the cached copy restored; whether a profile's
    // configuration is in memory. Without them there is no runtime profile.
    std::function<QCoro::Task<Profile>(QByteArray, Profile, std::optional<SubscriptionInfo>)> saveRuntimeProfile;
    std::function<QCoro::Task<std::optional<Profile>>(Profile)> restoreRuntimeProfile;
    std::function<bool(const std::optional<Profile>&)> hasRuntimeConfig;

    // The TUN switch. The helper service checked (and an installed, stopped
    // one started); without the hook its state is unknown. The wanted TUN
    // state in the core overrides; the state in effect, read and set; the
    // VPN setting turned off; the changed configuration sent to the core a
    // short while later. The wait for the state in effect: at most
    // tunWaitLimit, looked at every tunPollInterval.
    std::function<QCoro::Task<WindowsHelperServiceStatus>()> ensureHelperServiceReady;
    std::function<void(bool)> setTunWanted;
    std::function<bool()> realTunEnabled;
    std::function<void(bool)> setRealTunEnabled;
    std::function<void()> disableVpn;
    std::function<void()> updateConfigDebounce;
    std::chrono::milliseconds tunWaitLimit{8000};
    std::chrono::milliseconds tunPollInterval{300};
    // The chained exit proxy: stored (false when a write failed) and loaded;
    // a node made the selection of a group (group name, node name).
    std::function<bool(const TovraChainSettings&)> saveChainSettings;
    std::function<TovraChainSettings()> loadChainSettings;
    std::function<void(const QString&, const QString&)> selectProxy;

private:
    GatewayClient& gateway_;
    TovraSessionStore& sessions_;
};

} // namespace tovra::shell
