#pragma once
// Cells whose value is loaded asynchronously: an AsyncValue (loading, data or
// error; loading and error keep the last data) held by an AsyncNotifierMixin
// cell. Watchers are told only when the data changes; a new state with the
// same data (data -> error, say) is still kept, so a read sees it.
//
//   class GlobalRules : public AsyncNotifierMixin<QList<Rule>> { ... };
//   CellDef<GlobalRules> def{"globalRulesProvider", CellLifetime::autoDispose,
//                            [](CellRef& ref) { return watchSource<QList<Rule>>(ref, query); }};

#include "providers/state_container.h"

#include <QObject>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace tovra {

enum class AsyncState { loading, data, error };

template <class T>
struct AsyncValue {
    AsyncState state = AsyncState::loading;
    // The data: present in the data state; loading and error keep the last
    // data, if any.
    std::optional<T> value;
    std::exception_ptr error;

    static AsyncValue loading(std::optional<T> last = std::nullopt)
    {
        return {AsyncState::loading, std::move(last), nullptr};
    }
    static AsyncValue data(T v) { return {AsyncState::data, std::optional<T>(std::move(v)), nullptr}; }
    static AsyncValue failure(std::exception_ptr e, std::optional<T> last = std::nullopt)
    {
        return {AsyncState::error, std::move(last), std::move(e)};
    }

    const std::optional<T>& valueOrNull() const { return value; }

    bool operator==(const AsyncValue& other) const
    {
        return state == other.state && value == other.value && error == other.error;
    }
};

// The change test of an asynchronous cell compares the data only (none and an
// empty list differ); the rest of a new state is kept silently.
template <class T>
struct CellEquality<AsyncValue<T>> {
    static constexpr bool storesUnchanged = true;
    static bool equal(const AsyncValue<T>& a, const AsyncValue<T>& b) { return a.value == b.value; }
};

// The base of every asynchronously loaded cell.
template <class T>
class AsyncNotifierMixin : public BasicCell<AsyncValue<T>> {
public:
    static constexpr bool writable = false;

    // Sets the state to data holding the value, replacing a loading or error
    // state. Does not fail.
    void setValue(T value) { this->set(AsyncValue<T>::data(std::move(value))); }

    // Sets the error state; the last data stays.
    void setError(std::exception_ptr error) { this->set(AsyncValue<T>::failure(std::move(error), lastData())); }

    // The last data, without building the cell again.
    std::optional<T> lastData() const
    {
        const auto& current = this->peek();
        return current ? current->value : std::nullopt;
    }
};

// For the build of an AsyncNotifierMixin<T> cell: watches the source (anything
// with watch(owner, onData, onError), such as a database query) until the next
// build or until the cell is dropped. Every delivery becomes the data state,
// every failure the error state. Gives the loading state (with the data of the
// value it replaces, when built again).
template <class T, class Source>
AsyncValue<T> watchSource(CellRef& ref, const Source& source)
{
    auto& cell = static_cast<AsyncNotifierMixin<T>&>(ref.self());
    source.watch(
        ref.scope(), [&cell](const T& v) { cell.setValue(v); },
        [&cell](std::exception_ptr e) { cell.setError(std::move(e)); });
    return AsyncValue<T>::loading(cell.lastData());
}

} // namespace tovra
