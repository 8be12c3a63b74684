/*
 * Speaks plain TCP to a port on loopback, so tests can send malformed or unfinished HTTP and see
 * when the other side hangs up. A RawConnection connects on construction and owns its descriptor;
 * a failed connect leaves -1, on which sending gives false and reading gives an empty string. The
 * free functions build such requests, send them in one go and pick the status out of the answer.
 */
#include "raw_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tovra::helper::testing {

RawConnection::RawConnection(std::uint16_t port)
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

RawConnection::~RawConnection()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool RawConnection::send(std::string_view bytes)
{
    while (fd_ >= 0 && !bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; without it SIGPIPE
        // would end the test program.
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return fd_ >= 0;
}

std::string RawConnection::read_until_closed(std::chrono::milliseconds limit)
{
    std::string received;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (fd_ >= 0 && !closed_) {
        // The time left is worked out anew in each round, so interrupted polls and small pieces of
        // data do not stretch the limit.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[16384];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is an orderly close, a negative result an error such as a reset; both count as
        // closed, and closed_ stays set for later calls.
        if (n <= 0)
            closed_ = true;
        else
            received.append(buffer, static_cast<std::size_t>(n));
    }
    return received;
}

bool RawConnection::closed_within(std::chrono::milliseconds limit)
{
    read_until_closed(limit);
    return closed_;
}

std::string send_and_read(std::uint16_t port, std::string_view request, std::chrono::milliseconds limit)
{
    RawConnection connection(port);
    connection.send(request);
    return connection.read_until_closed(limit);
}

int status_of(std::string_view response)
{
    constexpr std::string_view PREFIX = "HTTP/1.1 ";
    if (response.substr(0, PREFIX.size()) != PREFIX)
        return 0;
    // The three characters after the prefix are the code: "HTTP/1.1 431 ..." gives 431.
    return std::atoi(std::string(response.substr(PREFIX.size(), 3)).c_str());
}

std::string chunked_request_with_trailer(std::string_view path, std::size_t trailer_bytes)
{
    // The body is one chunk of 2 bytes, "{}". The 0 chunk ends the data, and the trailer field
    // follows it, before the final blank line.
    return "POST " + std::string(path)
           + " HTTP/1.1\r\nHost: 127.0.0.1:47890\r\nContent-Type: application/json\r\nTransfer-Encoding: "
             "chunked\r\n\r\n"
             "2\r\n{}\r\n0\r\nX-Trailer: "
           + std::string(trailer_bytes, 'a') + "\r\n\r\n";
}

} // namespace tovra::helper::testing
