#pragma once
// Lets at most one call per tag through per window: the first call of a
// window either runs at once (`fire`) or at the end of the window; calls made
// while the window is open are dropped. Timers run on the calling thread's
// event loop; each thread has its own instance (see `throttler()`).
#include "common/tag_timers.h"

namespace tovra {

class Throttler {
public:
    // True when the call was dropped because the tag's window is open.
    bool call(FunctionTag tag, std::function<void()> function,
              std::chrono::milliseconds duration = std::chrono::milliseconds(600), bool fire = false);

    // Closes the tag's window without running its pending work; the next call
    // for the tag is accepted.
    void cancel(FunctionTag tag = FunctionTag::renderPause) { timers_.cancel(tag); }

    bool isPending(FunctionTag tag) const { return timers_.isPending(tag); }

private:
    detail::TagTimers timers_{"throttled"};
};

Throttler& throttler();

} // namespace tovra
