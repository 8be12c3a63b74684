/*
 * Holds the context the shell's parts and pages work through, and finds it again from an object in
 * the tree. The setters take ownership of interfaces that stay null until set, while the frame
 * hooks exist from construction on. The lookup climbs from an object through its parents to a
 * shell state or a QML engine, and the frame lookup builds on it.
 */
#include "pages/tovra/account/tovra_shell_services.h"

#include "pages/tovra/account/shell_services_holder.h"

#include <QQmlEngine>

namespace tovra::pages::account {

TovraShellServices::TovraShellServices(GatewayClient& gateway, TovraSessionStore& sessions, PageFrame& frame,
                                       QObject* parent)
    : QObject(parent), gateway_(gateway), sessions_(sessions), frame_(frame),
      frameHooks_(std::make_unique<FrameHooks>())
{}

TovraShellServices* TovraShellServices::of(const QObject* object)
{
    // At each level a holder's own context wins over the engine's; a holder without one falls
    // through to the engine check.
    for (const QObject* o = object; o; o = o->parent()) {
        // A shell state carries the context it was handed (the flows it owns
        // work in it).
        if (const auto* holder = qobject_cast<const ShellServicesHolder*>(o); holder && holder->services())
            return holder->services();
        // The first object with an engine settles the answer, whatever it yields; its parents are
        // not asked.
        if (QQmlEngine* engine = qmlEngine(o))
            return foundSingleton<TovraShellServices>(engine);
    }
    return nullptr;
}

PageFrame& TovraShellServices::frameOf(const QObject* object)
{
    TovraShellServices* services = of(object);
    return services ? services->frame() : frame::absentFrame();
}

TovraShellServices::~TovraShellServices() = default;

void TovraShellServices::setRuntimeProfiles(std::unique_ptr<RuntimeProfileStore> store)
{
    runtimeProfiles_ = std::move(store);
}

void TovraShellServices::setProfiles(std::unique_ptr<ProfileControl> control) { profiles_ = std::move(control); }

void TovraShellServices::setNodeGroups(std::unique_ptr<NodeGroupControl> control) { nodeGroups_ = std::move(control); }

void TovraShellServices::setNodeSelection(std::unique_ptr<NodeSelection> road) { nodeSelection_ = std::move(road); }

void TovraShellServices::setTun(std::unique_ptr<TunControl> control) { tun_ = std::move(control); }

void TovraShellServices::setSettings(std::unique_ptr<SettingsControl> control) { settings_ = std::move(control); }

void TovraShellServices::setFrameHooks(std::unique_ptr<FrameHooks> hooks)
{
    // Null brings back default hooks, because frameHooks() dereferences the pointer without a
    // check.
    frameHooks_ = hooks ? std::move(hooks) : std::make_unique<FrameHooks>();
}

} // namespace tovra::pages::account
