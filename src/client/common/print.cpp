#include "common/print.h"

#include "models/log.h"
#include "providers/app_state_cells.h"
#include "providers/global_state.h"

namespace tovra {

void CommonPrint::log(const QString& text, LogLevel level) const
{
    const QString payload = QStringLiteral("[APP] ") + text;
    const GlobalState& state = globalState();
    if (!state.attached() || !state.container())
        return;
    state.container()->notifier(logsProvider()).add(Log{level, payload, Log::stampNow()});
}

const CommonPrint& commonPrint()
{
    static const CommonPrint instance;
    return instance;
}

} // namespace tovra
