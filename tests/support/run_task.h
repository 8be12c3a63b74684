// Runs a coroutine to its end from a plain test body, with the event loop
// turning meanwhile (also when the task has finished before it is awaited).
#pragma once

#include <QCoreApplication>
#include <QEventLoop>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>

namespace tovra::test {

namespace detail {

template<typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, bool* done, std::exception_ptr* error, std::optional<T>* out)
{
    try {
        out->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}

inline QCoro::Task<void> captureVoid(QCoro::Task<void> task, bool* done, std::exception_ptr* error)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}

} // namespace detail

template<typename T>
T runTask(QCoro::Task<T> task)
{
    bool done = false;
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        auto runner = detail::captureVoid(std::move(task), &done, &error);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> out;
        auto runner = detail::capture(std::move(task), &done, &error, &out);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        if (error)
            std::rethrow_exception(error);
        return std::move(*out);
    }
}

} // namespace tovra::test
