#pragma once

#include "common/log_level.h"

#include <QLoggingCategory>
#include <QString>

namespace tovra {

Q_DECLARE_LOGGING_CATEGORY(lcCore)

// One log line of the core link, at the given level.
void coreLog(const QString& text, LogLevel level = LogLevel::info);

} // namespace tovra
