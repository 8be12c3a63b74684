#include "common/core_log.h"

#include "common/print.h"

namespace tovra {

Q_LOGGING_CATEGORY(lcCore, "tovra.core")

void coreLog(const QString& text, LogLevel level)
{
    commonPrint().log(text, level);
    // Also on the developer's console, where the logs cell is not seen.
    switch (level) {
    case LogLevel::debug:
        qCDebug(lcCore).noquote() << text;
        break;
    case LogLevel::warning:
        qCWarning(lcCore).noquote() << text;
        break;
    case LogLevel::error:
        qCCritical(lcCore).noquote() << text;
        break;
    default:
        qCInfo(lcCore).noquote() << text;
        break;
    }
}

} // namespace tovra
