#pragma once

#include <chrono>
#include <cstddef>

namespace tovra::helper {

// What one client may hold of the helper. Anyone on the machine can connect,
// token or not, so every resource a connection ties up has a ceiling, and the
// time limits count from progress a real client makes (a complete request
// head), never from a single byte.
struct ConnectionLimits {
    // Open connections; one more closes the connection idle longest.
    std::size_t max_connections = 64;
    // From opening to the first complete request head, HTTP/2 preface included.
    std::chrono::steady_clock::duration head_time = std::chrono::seconds(10);
    // From the last complete request to the next complete request head.
    std::chrono::steady_clock::duration idle_time = std::chrono::seconds(30);
};

// A request head (HTTP/1.1: request line and fields; HTTP/2: the header
// list), and for HTTP/1.1 the head together with a chunked body's trailer.
inline constexpr std::size_t HEADER_LIMIT = 16 * 1024;

} // namespace tovra::helper
