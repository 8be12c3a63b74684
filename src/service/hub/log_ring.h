#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <string_view>

namespace tovra::helper {

// The in-memory log of the helper: the newest LOG_CAPACITY entries, each
// ending with "\n". Shared between the request workers and the core readers.
class LogRing {
public:
    static constexpr std::size_t LOG_CAPACITY = 100;

    void push_log(std::string_view text);
    // Entries from oldest to newest, joined with one "\n" between neighbours.
    std::string read_logs() const;

private:
    mutable std::mutex mutex_;
    std::deque<std::string> entries_;
};

LogRing& log_ring();

} // namespace tovra::helper
