#include "platform/process/termination_request.h"

#include <atomic>
#include <ctime>

namespace tovra::platform {

namespace {
// Written from a signal handler: only a lock-free atomic may be.
std::atomic<qint64> requestedAt{-1};
static_assert(std::atomic<qint64>::is_always_lock_free);
} // namespace

void noteTerminationRequest() noexcept
{
    // clock_gettime is async-signal-safe; QElapsedTimer reads the same clock.
    timespec now{};
    if (::clock_gettime(CLOCK_MONOTONIC, &now) == 0)
        requestedAt.store(qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000, std::memory_order_relaxed);
}

std::optional<qint64> terminationRequestedAt()
{
    const qint64 at = requestedAt.load(std::memory_order_relaxed);
    if (at < 0)
        return std::nullopt;
    return at;
}

} // namespace tovra::platform
