#pragma once

#include <coroutine>

namespace tovra {

// Resumes a coroutine that something has just woken, once the code that woke
// it has finished its step: never from inside the waking call.
//
// Entry points that deliver outside events (a frame from the core's pipe, for
// one) open a ResumeAfterScope around their work; a coroutine woken inside
// it resumes when the outermost scope on this thread closes, so a reply
// reaches its caller in the same turn of the event loop. Outside any scope
// the coroutine resumes from the event loop. Both happen on the thread of the
// application object, the only thread that wakes coroutines this way.
void resumeSoon(std::coroutine_handle<> handle);

class ResumeAfterScope {
public:
    ResumeAfterScope();
    // The outermost scope resumes everything queued, in the order it was
    // woken.
    ~ResumeAfterScope();
    ResumeAfterScope(const ResumeAfterScope&) = delete;
    ResumeAfterScope& operator=(const ResumeAfterScope&) = delete;
};

} // namespace tovra
