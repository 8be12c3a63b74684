#pragma once
// A failure the managers report and go on from: one warning line,
// "<what> failed: <error>".
#include "common/print.h"
#include "providers/global_state.h"

#include <QString>

#include <exception>

namespace tovra {

inline void logFailed(const QString& what, std::exception_ptr error)
{
    commonPrint().log(what + QStringLiteral(" failed: ") + errorText(error), LogLevel::warning);
}

} // namespace tovra
