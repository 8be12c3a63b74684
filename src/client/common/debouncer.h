#pragma once
// Runs repeated work once, a while after the last request for it: one pending
// timer per tag, restarted by every call. Timers run on the calling thread's
// event loop; each thread has its own instance (see `debouncer()`).
#include "common/tag_timers.h"

namespace tovra {

class Debouncer {
public:
    // Cancels the tag's pending run and arms a new one: `function` runs once,
    // `duration` after the last call for the tag. The function carries its own
    // arguments, so the last call's arguments are the ones used.
    void call(FunctionTag tag, std::function<void()> function,
              std::chrono::milliseconds duration = std::chrono::milliseconds(600))
    {
        timers_.arm(tag, std::move(function), duration);
    }

    bool isPending(FunctionTag tag) const { return timers_.isPending(tag); }
    // Runs the tag's pending work now (the process is about to end, say);
    // false when nothing was pending.
    bool flush(FunctionTag tag) { return timers_.fireNow(tag); }

private:
    detail::TagTimers timers_{"debounced"};
};

// The instance of the calling thread: the main thread's lives for the run; a
// background worker gets its own.
Debouncer& debouncer();

} // namespace tovra
