/*
 * Guards one optional text with a mutex: a new error replaces the old one, and readers get a copy
 * that later changes cannot touch.
 */
#include "hub/last_error_slot.h"

namespace tovra::helper {

void LastErrorSlot::set_last_error(std::string_view text)
{
    std::lock_guard lock(mutex_);
    text_ = std::string(text);
}

void LastErrorSlot::clear_last_error()
{
    std::lock_guard lock(mutex_);
    text_.reset();
}

std::optional<std::string> LastErrorSlot::read_last_error() const
{
    std::lock_guard lock(mutex_);
    return text_;
}

LastErrorSlot& last_error_slot()
{
    static LastErrorSlot slot;
    return slot;
}

} // namespace tovra::helper
