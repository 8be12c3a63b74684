#include "common/throttler.h"

namespace tovra {

bool Throttler::call(FunctionTag tag, std::function<void()> function, std::chrono::milliseconds duration, bool fire)
{
    if (timers_.isPending(tag))
        return true;
    if (!fire) {
        timers_.arm(tag, std::move(function), duration);
        return false;
    }
    // The window opens before the work runs, so work that calls again is
    // dropped; it runs on the caller's stack, so a failure reaches the caller.
    timers_.arm(tag, nullptr, duration);
    function();
    return false;
}

Throttler& throttler()
{
    thread_local Throttler instance;
    return instance;
}

} // namespace tovra
