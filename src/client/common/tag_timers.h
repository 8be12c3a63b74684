#pragma once
// One single-shot timer per tag, each with the work to run when it expires:
// the shared machinery of `Debouncer` and `Throttler`. Timers run on the
// event loop of the thread that owns the instance.
#include "common/function_tag.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace tovra::detail {

class TagTimers {
public:
    // `kind` names the work in the log line of a failed run.
    explicit TagTimers(const char* kind);
    ~TagTimers();
    TagTimers(const TagTimers&) = delete;
    TagTimers& operator=(const TagTimers&) = delete;

    // (Re)starts the tag's timer; when it expires, `work` (may be empty) runs.
    // Work runs straight from the event loop, so a failure is logged and
    // dropped rather than thrown into it.
    void arm(FunctionTag tag, std::function<void()> work, std::chrono::milliseconds duration);
    // Stops the tag's timer and forgets its work.
    void cancel(FunctionTag tag);
    bool isPending(FunctionTag tag) const;
    // Runs the tag's pending work now instead of at its time; false when
    // nothing was pending.
    bool fireNow(FunctionTag tag);

private:
    struct Entry;
    static void runWork(Entry& entry, const char* kind, FunctionTag tag);
    const char* kind_;
    std::map<FunctionTag, std::unique_ptr<Entry>> entries_;
};

} // namespace tovra::detail
