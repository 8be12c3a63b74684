#include "common/resume_soon.h"

#include <QCoreApplication>

#include <deque>

namespace tovra {

namespace {

struct ResumeQueue {
    int depth = 0;
    std::deque<std::coroutine_handle<>> ready;
};

thread_local ResumeQueue queue;

} // namespace

void resumeSoon(std::coroutine_handle<> handle)
{
    if (queue.depth > 0) {
        queue.ready.push_back(handle);
        return;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
}

ResumeAfterScope::ResumeAfterScope() { ++queue.depth; }

ResumeAfterScope::~ResumeAfterScope()
{
    if (--queue.depth > 0)
        return;
    // Resumed outside any scope: what they wake in turn goes through the
    // event loop, and a scope a resumed coroutine opens (say, in a nested
    // event loop) delivers its own wake-ups instead of waiting for this one.
    while (!queue.ready.empty()) {
        auto handle = queue.ready.front();
        queue.ready.pop_front();
        handle.resume();
    }
}

} // namespace tovra
