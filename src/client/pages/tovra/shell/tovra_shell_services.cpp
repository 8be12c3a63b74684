#include "tovra_shell_services.h"

#include "actions/setup_action.h"
#include "profile_config/tovra_runtime_config.h"
#include "providers/settings_cells.h"
#include "providers/state_container.h"

#include <QDateTime>

namespace tovra::shell {

TovraShellServices::TovraShellServices(GatewayClient& gateway, TovraSessionStore& sessions, QObject* parent)
    : QObject(parent), nowMs([] { return QDateTime::currentMSecsSinceEpoch(); }), gateway_(gateway), sessions_(sessions)
{}

void TovraShellServices::connectToRun(TovraShellServices& services, StateContainer& cells)
{
    StateContainer* state = &cells;
    services.clearRuntimeConfig = [] { tovraRuntimeConfig().clearTovraRuntimeConfig(); };
    services.clearRuntimeCache = [] { tovraRuntimeConfig().clearTovraRuntimeCache(); };
    services.stopProxy = [state] { return state->notifier(setupActionProvider()).updateStatus(false); };
    services.clearCurrentProfileId = [state] { state->set(currentProfileIdProvider(), std::nullopt); };
    services.scrubLegacyProfileFiles = [] { tovraRuntimeConfig().scrubLegacyTovraProfileFiles(); };
}

} // namespace tovra::shell
