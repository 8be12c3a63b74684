#pragma once
// The setters of the values the pages show: a value is stored, and its
// signal told, only when it differs from what was held.
#include <QObject>

#include <utility>

namespace tovra::pages::account {

// Stores the value and emits the signal when it differs from what was held.
template <class T, class Object, class Signal>
void assignAndNotify(Object* object, T& slot, T value, Signal changed)
{
    if (slot == value)
        return;
    slot = std::move(value);
    Q_EMIT(object->*changed)();
}

// The same for a value the shell's view shows: kept only while the view is
// mounted, so that an answer arriving after it went is dropped.
template <class T, class Object, class Signal>
void assignWhileShown(bool mounted, Object* object, T& slot, T value, Signal changed)
{
    if (mounted)
        assignAndNotify(object, slot, std::move(value), changed);
}

} // namespace tovra::pages::account
