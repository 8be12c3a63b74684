/*
 * Keeps recent log entries in a mutex-guarded queue that drops its oldest entry when full, and
 * joins them on request.
 */
#include "hub/log_ring.h"

namespace tovra::helper {

void LogRing::push_log(std::string_view text)
{
    // Built before locking, so other threads do not wait for the copy.
    std::string entry;
    entry.reserve(text.size() + 1);
    entry.append(text).push_back('\n');
    std::lock_guard lock(mutex_);
    if (entries_.size() >= LOG_CAPACITY)
        entries_.pop_front();
    entries_.push_back(std::move(entry));
}

std::string LogRing::read_logs() const
{
    std::lock_guard lock(mutex_);
    std::string joined;
    for (const auto& entry : entries_) {
        if (!joined.empty())
            joined.push_back('\n');
        joined.append(entry);
    }
    return joined;
}

LogRing& log_ring()
{
    static LogRing ring;
    return ring;
}

} // namespace tovra::helper
