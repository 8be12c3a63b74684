#pragma once
// The proxy groups the application state holds right now, for code that does
// not watch the state itself (it takes them once, as they are at the call).
#include "models/group.h"

#include <QList>

namespace tovra {

// The groups cell's current list (implicitly shared, so later updates leave
// the caller's copy alone); empty before the core has reported groups, after
// a failed update, or while no state container is attached. Never waits.
QList<Group> getGroups();

} // namespace tovra
