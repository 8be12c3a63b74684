#pragma once
// The level of a log line: of the client's own lines, the core's, and the
// core configuration's "log-level".
#include "common/enum_meta.h"

namespace tovra {

TOVRA_ENUM(LogLevel, debug, info, warning, error, silent)

} // namespace tovra
