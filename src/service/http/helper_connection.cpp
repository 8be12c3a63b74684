#include "http/helper_connection.h"

#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include "http/connection_guard.h"
#include "hub/helper_protocol.h"
#if TOVRA_HELPER_HTTP2
#include "http2/http2_connection.h"
#endif

namespace tovra::helper {

namespace beast = boost::beast;
namespace http = beast::http;

namespace {

#if TOVRA_HELPER_HTTP2
constexpr std::string_view HTTP2_PREFACE = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";
#endif
// Bytes asked of the socket at once while no parser reads.
constexpr std::size_t READ_CHUNK = 4096;

std::optional<std::string_view> first_header(const http::request<http::string_body>& req, std::string_view name)
{
    const auto it = req.find(beast::string_view(name.data(), name.size()));
    if (it == req.end())
        return std::nullopt;
    return std::string_view(it->value().data(), it->value().size());
}

// The request as the router sees it; the body is filled in once it was read.
HelperRequest request_of(const http::request<http::string_body>& req)
{
    HelperRequest request;
    request.method = std::string_view(req.method_string().data(), req.method_string().size());
    request.target = std::string_view(req.target().data(), req.target().size());
    request.host = first_header(req, "host");
    request.host_repeated = req.count(http::field::host) > 1;
    request.token = first_header(req, TOKEN_HEADER);
    request.content_type = first_header(req, "content-type");
    return request;
}

} // namespace

HelperConnection::HelperConnection(boost::asio::ip::tcp::socket socket, Hub& hub, const ConnectionLimits& limits,
                                   std::unique_ptr<ConnectionSlot> slot)
    : stream_(std::move(socket)), buffer_(HEADER_LIMIT), hub_(hub), limits_(limits), slot_(std::move(slot)),
      head_deadline_(std::chrono::steady_clock::now() + limits.head_time)
{}

template <typename Step>
void HelperConnection::guarded(Step&& step)
{
    if (!run_guarded(step, failed_))
        close();
}

void HelperConnection::start()
{
    guarded([this] {
        // Closed on its own strand when a newer connection needs the place.
        slot_->set_evict([weak = weak_from_this(), executor = stream_.get_executor()] {
            boost::asio::post(executor, [weak] {
                if (const auto self = weak.lock())
                    self->close();
            });
        });
#if TOVRA_HELPER_HTTP2
        detect();
#else
        read_head();
#endif
    });
}

#if TOVRA_HELPER_HTTP2
void HelperConnection::detect()
{
    // The preface counts as part of the first request head: no byte it
    // brings moves the deadline.
    stream_.expires_at(head_deadline_);
    const std::size_t room = std::min(READ_CHUNK, buffer_.max_size() - buffer_.size());
    stream_.async_read_some(buffer_.prepare(room), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
        self->guarded([&] {
            self->buffer_.commit(n);
            if (ec)
                return self->close();
            const auto data = self->buffer_.cdata();
            const std::string_view seen(static_cast<const char*>(data.data()), data.size());
            const std::size_t compared = std::min(seen.size(), HTTP2_PREFACE.size());
            if (seen.substr(0, compared) != HTTP2_PREFACE.substr(0, compared))
                return self->read_head();
            if (compared < HTTP2_PREFACE.size())
                return self->detect();
            std::make_shared<Http2Connection>(std::move(self->stream_), std::move(self->buffer_), self->hub_,
                                              self->limits_, std::move(self->slot_), self->head_deadline_)
                ->start();
        });
    });
}
#endif

void HelperConnection::read_head()
{
    parser_.emplace();
    parser_->body_limit(MAX_START_BODY);
    parser_->header_limit(HEADER_LIMIT);
    buffer_.max_size(HEADER_LIMIT);
    // A head already read whole needs no further read, nor its deadline set.
    const auto data = buffer_.cdata();
    if (std::string_view(static_cast<const char*>(data.data()), data.size()).find("\r\n\r\n") == std::string_view::npos)
        stream_.expires_at(head_deadline_);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                self->guarded([&] { self->on_head(ec, n); });
                            });
}

void HelperConnection::on_head(beast::error_code ec, std::size_t head_bytes)
{
    if (ec)
        return on_read_error(ec);
    slot_->mark_request();
    if (parser_->is_done())
        return answer(parser_->get().keep_alive());
    if (!reads_body(request_of(parser_->get())))
        // The body stays unread, so the connection cannot carry another request.
        return answer(false);

    // A chunked body's trailer is read whole before it is parsed: together
    // with the head it stays within the header limit. Between chunks the
    // buffer holds no more than one chunk's header.
    buffer_.max_size(HEADER_LIMIT - std::min(head_bytes, HEADER_LIMIT));
    stream_.expires_after(limits_.idle_time);
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        self->guarded([&] { self->on_body(ec); });
    });
}

void HelperConnection::on_body(beast::error_code ec)
{
    if (ec)
        return on_read_error(ec);
    answer(parser_->get().keep_alive());
}

// A declared or read body over the limit, a head or trailer over the header
// limit, and a body that breaks off are answered; anything else before the
// head is complete closes the connection.
void HelperConnection::on_read_error(beast::error_code ec)
{
    if (ec == http::error::body_limit)
        return send(body_too_large_reply(), false, false);
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow)
        return send(header_too_large_reply(), false, false);
    if (parser_->is_header_done() && ec != beast::error::timeout && ec != http::error::end_of_stream)
        return send(body_read_error_reply(ec.message()), false, false);
    close();
}

void HelperConnection::answer(bool keep_alive)
{
    const auto& req = parser_->get();
    HelperRequest request = request_of(req);
    request.body = req.body();
    const HelperReply reply = handle_request(request, hub_);
    send(reply, req.method() == http::verb::head, keep_alive);
}

void HelperConnection::send(const HelperReply& reply, bool head, bool keep_alive)
{
    const unsigned version = parser_ && parser_->is_header_done() ? parser_->get().version() : 11;
    auto res = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(reply.status), version);
    res->set(http::field::content_type, beast::string_view(reply.content_type.data(), reply.content_type.size()));
    res->keep_alive(keep_alive);
    if (!head)
        res->body() = reply.body;
    res->content_length(reply.body.size());
    // The write keeps the deadline of the request it answers.
    http::async_write(stream_, *res, [self = shared_from_this(), res](beast::error_code ec, std::size_t) {
        self->guarded([&] {
            if (ec || !res->keep_alive())
                return self->close();
            // The idle time counts from this complete request: the next head,
            // however its bytes are spread, must be complete within it.
            self->head_deadline_ = std::chrono::steady_clock::now() + self->limits_.idle_time;
            self->read_head();
        });
    });
}

void HelperConnection::close()
{
    beast::error_code ignored;
    stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    stream_.close();
}

} // namespace tovra::helper
