#include "providers/global_state.h"

#include "common/print.h"
#include "models/log.h"
#include "providers/app_state_cells.h"
#include "providers/state_container.h"

namespace tovra {

namespace {
void logToCell(LogLevel level, const QString& payload)
{
    const GlobalState& state = globalState();
    if (!state.attached() || !state.container())
        return;
    state.container()->notifier(logsProvider()).add(Log{level, payload, Log::stampNow()});
}
} // namespace

GlobalState::GlobalState() { setLogSink(&logToCell); }

GlobalState& globalState()
{
    static GlobalState instance;
    return instance;
}

} // namespace tovra
