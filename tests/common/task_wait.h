#pragma once
// Runs a task to its end on a nested event loop and gives its result or
// rethrows its exception (QCoro::waitFor never returns from a task that throws).

#include <QEventLoop>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace tovra::test {

template <class T>
struct TaskOutcome {
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
};

template <class T>
QCoro::Task<> runToOutcome(QCoro::Task<T> task, TaskOutcome<T>* outcome)
{
    try {
        outcome->result.emplace(co_await task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    outcome->loop.quit();
}

template <class T>
T waitTask(QCoro::Task<T> task)
{
    TaskOutcome<T> outcome;
    auto runner = runToOutcome(std::move(task), &outcome);
    if (!outcome.done)
        outcome.loop.exec();
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return std::move(*outcome.result);
}

} // namespace tovra::test
