#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace tovra::helper::testing {

// One TCP connection to the helper on 127.0.0.1 that sends bytes as given:
// what curl will not send (oversized trailers, repeated headers, bytes
// dripped slowly, connections that stay silent).
class RawConnection {
public:
    explicit RawConnection(std::uint16_t port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return fd_ >= 0; }
    // False once the helper has closed or reset the connection.
    bool send(std::string_view bytes);
    // What arrives until the helper closes the connection or `limit` passes.
    std::string read_until_closed(std::chrono::milliseconds limit);
    // Whether the helper closes the connection within `limit` (what it sends
    // before is read and dropped).
    bool closed_within(std::chrono::milliseconds limit);

private:
    int fd_ = -1;
    bool closed_ = false;
};

// Sends `request` on a fresh connection and gives what came back before the
// helper closed it (or `limit` passed).
std::string send_and_read(std::uint16_t port, std::string_view request,
                          std::chrono::milliseconds limit = std::chrono::seconds(5));

// The status code of the first response in `response`, 0 if there is none.
int status_of(std::string_view response);

// A chunked request whose trailer holds one field of `trailer_bytes` bytes.
std::string chunked_request_with_trailer(std::string_view path, std::size_t trailer_bytes);

} // namespace tovra::helper::testing
