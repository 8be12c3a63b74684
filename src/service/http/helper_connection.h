#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <memory>
#include <optional>

#include "http/connection_limits.h"
#include "http/connection_registry.h"
#include "hub/request_router.h"

namespace tovra::helper {

// One accepted connection. Where the build serves HTTP/2 (TOVRA_HELPER_HTTP2),
// it tells HTTP/2 with prior knowledge from HTTP/1.1 by the first bytes and
// hands the former over to Http2Connection; it serves HTTP/1.1 itself.
// No exception leaves its handlers: one closes this connection only.
class HelperConnection : public std::enable_shared_from_this<HelperConnection> {
public:
    HelperConnection(boost::asio::ip::tcp::socket socket, Hub& hub, const ConnectionLimits& limits,
                     std::unique_ptr<ConnectionSlot> slot);
    void start();

private:
    template <typename Step>
    void guarded(Step&& step);
#if TOVRA_HELPER_HTTP2
    void detect();
#endif
    void read_head();
    void on_head(boost::system::error_code ec, std::size_t head_bytes);
    void on_body(boost::system::error_code ec);
    void on_read_error(boost::system::error_code ec);
    void answer(bool keep_alive);
    void send(const HelperReply& reply, bool head, bool keep_alive);
    void close();

    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
    Hub& hub_;
    const ConnectionLimits limits_;
    std::unique_ptr<ConnectionSlot> slot_;
    std::chrono::steady_clock::time_point head_deadline_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
    bool failed_ = false;
};

} // namespace tovra::helper
