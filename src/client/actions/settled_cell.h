#pragma once
// The data of an asynchronously loaded cell once it has settled: waits while
// the cell is loading, for at most `limit` in all, and raises the cell's
// error. A cell can be loading again by the time a woken waiter resumes (a
// write to what it reads rebuilds it meanwhile), and a rebuild that delivers
// the data it had tells no listener, so the wait also looks again every
// `settledCellLook`.
//
//   const SetupState state = co_await settledCell<SetupState>(cells, setupStateProvider()(id), 30s);
#include "core/wake_list.h"
#include "providers/async_cell.h"
#include "providers/state_container.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace tovra {

inline constexpr std::chrono::milliseconds settledCellLook{100};

// The container went away while a settled value was awaited.
class SettledCellGone : public std::runtime_error {
public:
    SettledCellGone() : std::runtime_error("the state of the run ended while a value was loading") {}
};

// The cell was still loading when the limit ran out.
class SettledCellTimeout : public std::runtime_error {
public:
    explicit SettledCellTimeout(const char* what) : std::runtime_error(what) {}
};

template <class T, class N>
QCoro::Task<T> settledCell(StateContainer& cells, CellDef<N> def, std::chrono::milliseconds limit,
                           const char* timeoutText = "the value did not load in time")
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + limit;
    QPointer<QObject> alive(&cells);
    QObject owner;
    WakeList wake;
    cells.listen(def, &owner, [&wake](const AsyncValue<T>& v) {
        if (v.state != AsyncState::loading)
            wake.wakeAll();
    });
    while (cells.read(def).state == AsyncState::loading) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        auto pendingWait = wake.wait(std::min(left, settledCellLook));
        co_await std::move(pendingWait);
        if (!alive)
            throw SettledCellGone();
    }
    const AsyncValue<T> v = cells.read(def);
    if (v.state == AsyncState::error)
        std::rethrow_exception(v.error);
    if (v.state == AsyncState::loading || !v.value)
        throw SettledCellTimeout(timeoutText);
    co_return *v.value;
}

} // namespace tovra
