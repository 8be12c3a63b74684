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
    QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
}

ResumeAfterScope::ResumeAfterScope()
{
    ++queue.depth;
}

ResumeAfterScope::~ResumeAfterScope()
{
    if (queue.depth > 1) {
        --queue.depth;
        return;
    }
    // Still counted as open while draining: what the resumed coroutines wake
    // joins the queue instead of jumping into their step.
    while (!queue.ready.empty()) {
        auto handle = queue.ready.front();
        queue.ready.pop_front();
        handle.resume();
    }
    queue.depth = 0;
}

} // namespace tovra
