/*
 * Prefixes log lines and passes them to one replaceable, process-wide sink.
 */
#include "common/print.h"

#include <atomic>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {
std::atomic<LogSink> logSink{nullptr};
}

void setLogSink(LogSink sink) { logSink.store(sink, std::memory_order_release); }

void CommonPrint::log(const QString& text, LogLevel level) const
{
    // Loaded once, so the null check and the call use the same sink even if another thread
    // replaces it.
    const LogSink sink = logSink.load(std::memory_order_acquire);
    if (!sink)
        return;
    sink(level, u"[APP] "_s + text);
}

const CommonPrint& commonPrint()
{
    static const CommonPrint instance;
    return instance;
}

} // namespace tovra
