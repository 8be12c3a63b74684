/*
 * Measures uptime from its first query, with one clock shared by the whole process.
 */
#include "hub/status_clock.h"

namespace tovra::helper {

std::uint64_t StatusClock::status_uptime_ms()
{
    // Callers racing with the first one wait here until start_ is written.
    std::call_once(once_, [this] { start_ = std::chrono::steady_clock::now(); });
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    if (elapsed.count() < 0)
        return 0;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

StatusClock& status_clock()
{
    static StatusClock clock;
    return clock;
}

} // namespace tovra::helper
