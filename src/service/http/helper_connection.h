#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <memory>
#include <optional>

#include "hub/request_router.h"

namespace tovra::helper {

// One accepted connection. Where the build serves HTTP/2 (TOVRA_HELPER_HTTP2),
// it tells HTTP/2 with prior knowledge from HTTP/1.1 by the first bytes and
// hands the former over to Http2Connection; it serves HTTP/1.1 itself.
class HelperConnection : public std::enable_shared_from_this<HelperConnection> {
public:
    HelperConnection(boost::asio::ip::tcp::socket socket, Hub& hub);
    void start();

private:
#if TOVRA_HELPER_HTTP2
    void detect();
#endif
    void read_request();
    void on_read(boost::system::error_code ec);
    void send(const HelperReply& reply, bool head, bool keep_alive);
    void close();

    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
    Hub& hub_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
};

// Seconds a connection may stay silent before it is closed.
inline constexpr int CONNECTION_IDLE_SECONDS = 30;

} // namespace tovra::helper
