#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

namespace tovra::helper {

// Counts from the first status request, not from the service start.
class StatusClock {
public:
    std::uint64_t status_uptime_ms();

private:
    std::once_flag once_;
    std::chrono::steady_clock::time_point start_;
};

StatusClock& status_clock();

} // namespace tovra::helper
