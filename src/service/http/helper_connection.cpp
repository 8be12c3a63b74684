/*
 * Runs one client connection as a loop: read a request, let handle_request answer it, write the
 * reply, then read again or close. Where HTTP/2 is built in, the first bytes are inspected
 * beforehand but left in buffer_, since whichever side takes over has to parse them from the
 * start. Every pending operation holds a shared pointer to the connection, so a shared_ptr must
 * own it before start, and it goes away once no operation is left.
 */
#include "http/helper_connection.h"

#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include "hub/helper_protocol.h"
#if TOVRA_HELPER_HTTP2
#include "http2/http2_connection.h"
#endif

namespace tovra::helper {

namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// A longer header fails the read before the header is done, so on_read closes without a reply.
constexpr std::size_t HEADER_LIMIT = 16 * 1024;
#if TOVRA_HELPER_HTTP2
constexpr std::string_view HTTP2_PREFACE = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";
#endif

std::optional<std::string_view> first_header(const http::request<http::string_body>& req, std::string_view name)
{
    const auto it = req.find(beast::string_view(name.data(), name.size()));
    if (it == req.end())
        return std::nullopt;
    return std::string_view(it->value().data(), it->value().size());
}

} // namespace

HelperConnection::HelperConnection(boost::asio::ip::tcp::socket socket, Hub& hub)
    : stream_(std::move(socket)), hub_(hub)
{}

void HelperConnection::start()
{
#if TOVRA_HELPER_HTTP2
    detect();
#else
    read_request();
#endif
}

#if TOVRA_HELPER_HTTP2
void HelperConnection::detect()
{
    stream_.expires_after(std::chrono::seconds(CONNECTION_IDLE_SECONDS));
    stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
        self->buffer_.commit(n);
        if (ec)
            return self->close();
        const auto data = self->buffer_.cdata();
        const std::string_view seen(static_cast<const char*>(data.data()), data.size());
        // Compares as many bytes as have arrived, up to the whole preface. "PO" differs from "PR"
        // and goes to HTTP/1.1; "PRI * HTTP" matches 10 of 24 bytes, so more are read.
        const std::size_t compared = std::min(seen.size(), HTTP2_PREFACE.size());
        if (seen.substr(0, compared) != HTTP2_PREFACE.substr(0, compared))
            return self->read_request();
        if (compared < HTTP2_PREFACE.size())
            return self->detect();
        std::make_shared<Http2Connection>(std::move(self->stream_), std::move(self->buffer_), self->hub_)->start();
    });
}
#endif

void HelperConnection::read_request()
{
    // A Beast parser takes a single message, so each request gets a new one. buffer_ is kept, as
    // it may already hold the start of the next request.
    parser_.emplace();
    parser_->body_limit(MAX_START_BODY);
    parser_->header_limit(HEADER_LIMIT);
    stream_.expires_after(std::chrono::seconds(CONNECTION_IDLE_SECONDS));
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_read(ec); });
}

void HelperConnection::on_read(beast::error_code ec)
{
    // The unread rest of the body would be taken for the next request, so the connection is not
    // kept.
    if (ec == http::error::body_limit)
        return send(body_too_large_reply(), false, false);
    if (ec) {
        // Once the header is complete the client still gets a 400; a malformed header, a timeout
        // or a closed stream ends without a reply.
        if (parser_->is_header_done() && ec != beast::error::timeout && ec != http::error::end_of_stream)
            return send(body_read_error_reply(ec.message()), false, false);
        return close();
    }
    const auto& req = parser_->get();
    HelperRequest request;
    request.method = std::string_view(req.method_string().data(), req.method_string().size());
    request.target = std::string_view(req.target().data(), req.target().size());
    request.host = first_header(req, "host");
    request.token = first_header(req, TOKEN_HEADER);
    request.content_type = first_header(req, "content-type");
    request.body = req.body();
    const HelperReply reply = handle_request(request, hub_);
    send(reply, req.method() == http::verb::head, req.keep_alive());
}

void HelperConnection::send(const HelperReply& reply, bool head, bool keep_alive)
{
    const unsigned version = parser_ && parser_->is_header_done() ? parser_->get().version() : 11;
    auto res = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(reply.status), version);
    res->set(http::field::content_type, beast::string_view(reply.content_type.data(), reply.content_type.size()));
    res->keep_alive(keep_alive);
    if (!head)
        res->body() = reply.body;
    // A reply to HEAD states the length of the body it leaves out.
    res->content_length(reply.body.size());
    // The handler's copy of res keeps the message alive, since async_write just refers to it.
    http::async_write(stream_, *res, [self = shared_from_this(), res](beast::error_code ec, std::size_t) {
        if (ec || !res->keep_alive())
            return self->close();
        self->read_request();
    });
}

void HelperConnection::close()
{
    beast::error_code ignored;
    stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    stream_.close();
}

} // namespace tovra::helper
