#pragma once
// An action object lives in a cell of the state container: the cell holds no
// value, only the object, which the container creates on the first read and
// keeps until it ends. Its operations reach the other cells through
// container(); a debounced job checks that the object still lives through
// context().
//
//   StoreAction& store = container.notifier(storeActionProvider());

#include "providers/state_container.h"

#include <variant>

namespace tovra {

class ActionNotifier : public ComputedCell<std::monostate> {};

template <class A>
CellDef<A> actionCell(const char* name)
{
    return CellDef<A>(QString::fromLatin1(name), CellLifetime::kept, [](CellRef&) { return std::monostate{}; });
}

} // namespace tovra
