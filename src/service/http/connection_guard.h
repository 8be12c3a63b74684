#pragma once

#include <exception>
#include <string_view>

namespace tovra::helper {

// Writes one line about a connection closed after an error to the helper's
// error output.
void log_connection_failure(std::string_view what);

// Runs one step of a connection's work. An exception that leaves it is logged,
// once per connection (`failed` remembers), and reported as false: the caller
// then closes that connection, and the helper serves on.
template <typename Step>
bool run_guarded(Step&& step, bool& failed) noexcept
{
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        if (!failed)
            log_connection_failure(e.what());
    } catch (...) {
        if (!failed)
            log_connection_failure("unknown exception");
    }
    failed = true;
    return false;
}

} // namespace tovra::helper
