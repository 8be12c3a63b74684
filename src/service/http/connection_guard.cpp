/*
 * Prints one line to stderr, bounded by length because a string_view need not end in a null.
 */
#include "http/connection_guard.h"

#include <cstdio>

namespace tovra::helper {

void log_connection_failure(std::string_view what)
{
    std::fprintf(stderr, "connection closed after an error: %.*s\n", static_cast<int>(what.size()), what.data());
    std::fflush(stderr);
}

} // namespace tovra::helper
