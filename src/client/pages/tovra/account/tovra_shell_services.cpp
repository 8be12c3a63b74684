#include "pages/tovra/account/tovra_shell_services.h"

#include <QQmlEngine>

namespace tovra::pages::account {

TovraShellServices::TovraShellServices(GatewayClient& gateway, TovraSessionStore& sessions, QObject* parent)
    : QObject(parent), gateway_(gateway), sessions_(sessions), frame_(&frame::runFrame()),
      frameHooks_(std::make_unique<FrameHooks>())
{}

void TovraShellServices::setFrame(PageFrame* frame) { frame_ = frame ? frame : &frame::runFrame(); }

TovraShellServices* TovraShellServices::of(const QObject* object)
{
    for (const QObject* o = object; o; o = o->parent()) {
        if (QQmlEngine* engine = qmlEngine(o))
            return foundSingleton<TovraShellServices>(engine);
    }
    return nullptr;
}

PageFrame& TovraShellServices::frameOf(const QObject* object)
{
    TovraShellServices* services = of(object);
    return services ? services->frame() : frame::runFrame();
}

TovraShellServices::~TovraShellServices() = default;

void TovraShellServices::setRuntimeProfiles(std::unique_ptr<RuntimeProfileStore> store)
{
    runtimeProfiles_ = std::move(store);
}

void TovraShellServices::setProfiles(std::unique_ptr<ProfileControl> control) { profiles_ = std::move(control); }

void TovraShellServices::setNodeGroups(std::unique_ptr<NodeGroupControl> control) { nodeGroups_ = std::move(control); }

void TovraShellServices::setTun(std::unique_ptr<TunControl> control) { tun_ = std::move(control); }

void TovraShellServices::setFrameHooks(std::unique_ptr<FrameHooks> hooks)
{
    frameHooks_ = hooks ? std::move(hooks) : std::make_unique<FrameHooks>();
}

} // namespace tovra::pages::account
