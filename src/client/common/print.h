#pragma once
// The client's own log lines. They go to the logs cell of the run (at most
// 1,000 lines, in memory only) once the start work after the first frame has
// run; earlier lines are dropped.
//
// This floor knows nothing of cells: a line leaves through the log sink, which
// the state layer installs when its process-wide state object comes to be (see
// providers/global_state.cpp). Without a sink, lines are dropped.

#include "common/log_level.h"

#include <QString>

namespace tovra {

class CommonPrint {
public:
    // Records "[APP] " + text at the given level.
    void log(const QString& text, LogLevel level = LogLevel::info) const;
};

const CommonPrint& commonPrint();

// Receives every line with its "[APP] " prefix; it decides whether the line
// is kept. Called on the thread that logs.
using LogSink = void (*)(LogLevel level, const QString& payload);
// Replaces the sink (null: lines are dropped). Safe from any thread.
void setLogSink(LogSink sink);

} // namespace tovra
