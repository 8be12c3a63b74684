#pragma once
// Work on a short-lived background worker, awaited from a coroutine: what the
// work returned, or what it threw rethrown as it was (QtConcurrent would wrap
// it in its own exception).
//
// g++ 12 destroys a lambda (or any aggregate) that is a temporary of an
// awaited expression twice, and the data it owns with it: a text moved into
// `co_await QtConcurrent::run([t = std::move(text)] {...})` is freed by the
// worker and again by the coroutine. So the work is handed over here, in
// plain functions, and the coroutine awaits only a named future; a coroutine
// that hands its own data to the worker gives it a copy and keeps its own in
// a local until the await is over.
//
// Once a worker's work is handed over, the freed memory it leaves is given
// back to the system (see heap_release.h).
#include "common/heap_release.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace tovra {

template <class T>
struct WorkerOutcome {
    std::optional<T> value;
    std::exception_ptr error;

    T take()
    {
        if (error)
            std::rethrow_exception(error);
        return std::move(*value);
    }
};

template <class F>
using WorkerResult = std::invoke_result_t<F&>;

// Starts `work` on a worker. Not a coroutine: `work` may own what it needs.
template <class F>
QFuture<WorkerOutcome<WorkerResult<F>>> startOnWorker(F work)
{
    return QtConcurrent::run([work = std::move(work)]() mutable {
        WorkerOutcome<WorkerResult<F>> out;
        try {
            out.value.emplace(work());
        } catch (...) {
            out.error = std::current_exception();
        }
        return out;
    });
}

// The outcome is moved out of the future, never copied: a worker's result
// may be a tree of megabytes (a configuration read back), and a copy and
// two frees of it would take the UI thread a long moment.
template <class T>
QCoro::Task<T> awaitWorker(QFuture<WorkerOutcome<T>> running)
{
    QFuture<void> finished(running);
    co_await finished;
    WorkerOutcome<T> outcome = running.takeResult();
    releaseFreedHeapSoon();
    co_return outcome.take();
}

// `work` on a worker, as a task. Not a coroutine either, so the work is on its
// way before the caller awaits anything.
template <class F>
QCoro::Task<WorkerResult<F>> onWorker(F work)
{
    return awaitWorker(startOnWorker(std::move(work)));
}

} // namespace tovra
