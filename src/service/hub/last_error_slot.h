#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tovra::helper {

// The last operational failure, shown by the status route until the next
// successful start clears it.
class LastErrorSlot {
public:
    void set_last_error(std::string_view text);
    void clear_last_error();
    std::optional<std::string> read_last_error() const;

private:
    mutable std::mutex mutex_;
    std::optional<std::string> text_;
};

LastErrorSlot& last_error_slot();

} // namespace tovra::helper
