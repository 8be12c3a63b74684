#pragma once
// Runs a coroutine to its end from plain code, with the event loop turning
// meanwhile (also when the task has finished before it is awaited), and
// gives its result or throws its exception. QCoro::waitFor never leaves its
// loop when the task throws, so a failure there is a hang, not an error.
#include <QEventLoop>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>

namespace tovra {

namespace detail {

// Ends `loop` once the task has ended; `done` tells a task that ended before
// the loop ran.
template <typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, QEventLoop* loop, bool* done, std::exception_ptr* error,
                          std::optional<T>* out)
{
    try {
        out->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}

inline QCoro::Task<void> captureVoid(QCoro::Task<void> task, QEventLoop* loop, bool* done, std::exception_ptr* error)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}

} // namespace detail

template <typename T>
T waitForTask(QCoro::Task<T> task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        auto runner = detail::captureVoid(std::move(task), &loop, &done, &error);
        if (!done)
            loop.exec();
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> out;
        auto runner = detail::capture(std::move(task), &loop, &done, &error, &out);
        if (!done)
            loop.exec();
        if (error)
            std::rethrow_exception(error);
        return std::move(*out);
    }
}

} // namespace tovra
