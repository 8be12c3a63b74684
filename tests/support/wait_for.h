#pragma once
// Runs a coroutine to its end in a nested event loop and hands back its
// result or rethrows its failure (QCoro::waitFor alone never returns when the
// coroutine throws).
#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <utility>

namespace tovra::test {

template <class T>
T waitFor(QCoro::Task<T> task)
{
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        auto guarded = [](QCoro::Task<T> t, std::exception_ptr& e) -> QCoro::Task<> {
            try {
                co_await t;
            } catch (...) {
                e = std::current_exception();
            }
        };
        QCoro::waitFor(guarded(std::move(task), error));
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        auto guarded = [](QCoro::Task<T> t, std::optional<T>& r, std::exception_ptr& e) -> QCoro::Task<> {
            try {
                r.emplace(co_await t);
            } catch (...) {
                e = std::current_exception();
            }
        };
        QCoro::waitFor(guarded(std::move(task), result, error));
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

} // namespace tovra::test
