#pragma once
// The context a page and the shell's state are handed: the gateway client,
// the session store, the frame (transient and modal messages, the common
// dialog, the browser, the cells), and small interfaces on the rest of the
// client, one per side that answers them (the runtime configuration holder,
// the profile list and the proxy, the core's groups, the road of a node
// choice, the TUN switch and the chain settings, the settings page's settings
// and rules, the frame's hooks).
// The run makes one with its frame, fills it for its cells
// (shell/shell_run_services.h) and hands it to the QML engine; a test makes
// one with stand-ins and the frame of its choice:
//
//   TovraShellServices services(gatewayClient(), sessions, frame);
//   connectToRun(services, cells);
//   provideSingleton(engine, services);
//   // QML: TovraShellState { services: TovraShellServices }
//
// A page's backend made by QML finds the context its engine was given with
// frameOf(this); one made by C++ is handed it (or its frame). A page has no
// other frame: one outside any context gets the absent frame, which refuses
// every request with a logged error.
#include "pages/tovra/account/frame_hooks.h"
#include "pages/tovra/account/node_group_control.h"
#include "pages/tovra/account/node_selection.h"
#include "pages/tovra/account/profile_control.h"
#include "pages/tovra/account/runtime_profile_store.h"
#include "pages/tovra/account/settings_control.h"
#include "pages/tovra/account/tun_control.h"
#include "views/frame_services.h"
#include "views/qml_singleton.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

namespace tovra {
class GatewayClient;
} // namespace tovra

namespace tovra::pages::account {} // namespace tovra::pages::account

namespace tovra::pages::account {

class TovraSessionStore;

class TovraShellServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // `gateway`, `sessions` and `frame` (the frame pages show their messages
    // and dialogs in) must outlive this object. The interfaces
    // start absent (a sign-out then skips their steps, no runtime profile is
    // kept, TUN is never switched, no node is tested, no choice is kept) and
    // the frame hooks answer as without a window; connectToRun fills them.
    TovraShellServices(GatewayClient& gateway, TovraSessionStore& sessions, PageFrame& frame,
                       QObject* parent = nullptr);
    ~TovraShellServices() override;

    static TovraShellServices* create(QQmlEngine* engine, QJSEngine*)
    {
        return providedSingleton<TovraShellServices>(engine);
    }

    GatewayClient& gateway() const { return gateway_; }
    TovraSessionStore& sessions() const { return sessions_; }

    PageFrame& frame() const { return frame_; }
    // The context of `object` or the nearest of its parents that has one: a
    // shell state's, the one it was handed; another object's, the one
    // provided to the QML engine it belongs to. Null when there is none.
    static TovraShellServices* of(const QObject* object);
    // The frame of that context; the absent frame (frame::absentFrame) for an
    // object outside any engine that was given one.
    static PageFrame& frameOf(const QObject* object);

    // Each null while absent. A setter hands the object over; the returned
    // pointer lives as long as this object or until the next set.
    RuntimeProfileStore* runtimeProfiles() const { return runtimeProfiles_.get(); }
    void setRuntimeProfiles(std::unique_ptr<RuntimeProfileStore> store);
    ProfileControl* profiles() const { return profiles_.get(); }
    void setProfiles(std::unique_ptr<ProfileControl> control);
    NodeGroupControl* nodeGroups() const { return nodeGroups_.get(); }
    void setNodeGroups(std::unique_ptr<NodeGroupControl> control);
    NodeSelection* nodeSelection() const { return nodeSelection_.get(); }
    void setNodeSelection(std::unique_ptr<NodeSelection> road);
    TunControl* tun() const { return tun_.get(); }
    void setTun(std::unique_ptr<TunControl> control);
    SettingsControl* settings() const { return settings_.get(); }
    void setSettings(std::unique_ptr<SettingsControl> control);
    FrameHooks& frameHooks() const { return *frameHooks_; }
    void setFrameHooks(std::unique_ptr<FrameHooks> hooks);

    // The pause between two looks for a group with nodes to test.
    std::chrono::milliseconds displayGroupRetryDelay{500};
    // The wait for the TUN state in effect: at most tunWaitLimit, looked at
    // every tunPollInterval.
    std::chrono::milliseconds tunWaitLimit{8000};
    std::chrono::milliseconds tunPollInterval{300};

private:
    GatewayClient& gateway_;
    TovraSessionStore& sessions_;
    PageFrame& frame_;
    std::unique_ptr<RuntimeProfileStore> runtimeProfiles_;
    std::unique_ptr<ProfileControl> profiles_;
    std::unique_ptr<NodeGroupControl> nodeGroups_;
    std::unique_ptr<NodeSelection> nodeSelection_;
    std::unique_ptr<TunControl> tun_;
    std::unique_ptr<SettingsControl> settings_;
    std::unique_ptr<FrameHooks> frameHooks_;
};

} // namespace tovra::pages::account
