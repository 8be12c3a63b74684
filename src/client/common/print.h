#pragma once
// The client's own log lines. They go to the logs cell of the run (at most
// 1,000 lines, in memory only) once the start work after the first frame has
// run; earlier lines are dropped.

#include "enum/enum.h"

#include <QString>

namespace tovra {

class CommonPrint {
public:
    // Records "[APP] " + text at the given level.
    void log(const QString& text, LogLevel level = LogLevel::info) const;
};

const CommonPrint& commonPrint();

} // namespace tovra
