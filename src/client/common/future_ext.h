#pragma once
// A time limit on a pending result, with a late clean-up call, and the
// completion of a promise that may already be complete.
#include <QCoro/QCoroTask>
#include <QDebug>
#include <QFuture>
#include <QPromise>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tovra {

namespace detail {

// Whichever settles first, the pending result or the timer, decides.
template <class T>
struct TimeoutRace {
    std::optional<T> value;
    std::exception_ptr error;
    bool settled = false;
    std::coroutine_handle<> waiter;
    QTimer timer;

    void settle()
    {
        settled = true;
        timer.stop();
        if (auto h = std::exchange(waiter, nullptr))
            h.resume();
    }

    struct Awaiter {
        TimeoutRace* race;
        bool await_ready() const noexcept { return race->settled; }
        void await_suspend(std::coroutine_handle<> h) noexcept { race->waiter = h; }
        void await_resume() const noexcept {}
    };
};

template <class T>
QCoro::Task<> settleFrom(QCoro::Task<T> pending, std::shared_ptr<TimeoutRace<T>> race)
{
    try {
        T value = co_await pending;
        if (race->settled)
            co_return;
        race->value.emplace(std::move(value));
    } catch (...) {
        if (race->settled)
            co_return; // too late: the time-out already answered
        race->error = std::current_exception();
    }
    race->settle();
}

} // namespace detail

// Yields `pending`'s result when it arrives within `timeout`, otherwise what
// `onTimeout` yields. Independently, `onLast` runs `timeout` + 300 ms after
// the call even when the result came long before, e.g. to drop a request from
// a table of open requests whatever happened.
template <class T>
QCoro::Task<T> withTimeout(QCoro::Task<T> pending, std::chrono::milliseconds timeout, std::function<T()> onTimeout,
                           std::function<void()> onLast = {})
{
    if (onLast) {
        QTimer::singleShot(timeout + std::chrono::milliseconds(300), [onLast = std::move(onLast)] {
            try {
                onLast();
            } catch (const std::exception& e) {
                qWarning("time-out clean-up failed: %s", e.what());
            }
        });
    }
    auto race = std::make_shared<detail::TimeoutRace<T>>();
    race->timer.setSingleShot(true);
    QObject::connect(&race->timer, &QTimer::timeout, [r = race.get(), onTimeout = std::move(onTimeout)] {
        if (r->settled)
            return;
        try {
            r->value.emplace(onTimeout());
        } catch (...) {
            r->error = std::current_exception();
        }
        r->settle();
    });
    race->timer.start(timeout);
    {
        // Runs until its first suspension; afterwards it lives on its own.
        auto settling = detail::settleFrom(std::move(pending), race);
    }
    co_await typename detail::TimeoutRace<T>::Awaiter{race.get()};
    if (race->error)
        std::rethrow_exception(race->error);
    co_return std::move(*race->value);
}

template <class T>
QCoro::Task<T> withTimeout(QCoro::Task<T> pending, std::function<T()> onTimeout, std::function<void()> onLast = {})
{
    return withTimeout(std::move(pending), std::chrono::seconds(180), std::move(onTimeout), std::move(onLast));
}

// Completes the promise with `value` unless it is complete already.
template <class T, class V>
void safeCompleter(QPromise<T>& promise, V&& value)
{
    if (promise.future().isFinished())
        return;
    promise.addResult(std::forward<V>(value));
    promise.finish();
}

inline void safeCompleter(QPromise<void>& promise)
{
    if (!promise.future().isFinished())
        promise.finish();
}

} // namespace tovra
