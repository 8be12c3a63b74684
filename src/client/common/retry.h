#pragma once
// Runs an asynchronous task again, after a pause, while its result asks for it.
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <chrono>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace tovra {

// Runs `task` and hands its result to `retryIf`; yields the result once the
// condition is false or `maxAttempts` runs were made, otherwise waits `delay`
// and runs it again. Fails with "retry error" without running anything when
// `maxAttempts` is less than 1.
template <class RetryIf, class Task>
auto retry(RetryIf retryIf, Task task, int maxAttempts = 3,
           std::chrono::milliseconds delay = std::chrono::milliseconds(200))
    -> QCoro::Task<typename std::invoke_result_t<Task&>::value_type>
{
    if (maxAttempts < 1)
        throw std::runtime_error("retry error");
    for (int attempt = 1;; ++attempt) {
        auto running = task(); // not a temporary of the awaited expression: see decodeJSONTask
        auto result = co_await running;
        if (!retryIf(std::as_const(result)) || attempt >= maxAttempts)
            co_return result;
        co_await QCoro::sleepFor(delay);
    }
}

} // namespace tovra
