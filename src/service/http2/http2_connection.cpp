#include "http2/http2_connection.h"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <cstring>

#include "http/connection_guard.h"
#include "hub/helper_protocol.h"

namespace tovra::helper {

namespace beast = boost::beast;

namespace {

constexpr std::uint32_t MAX_CONCURRENT_STREAMS = 8;
// One start body is read at a time per connection; a second start arriving
// meanwhile is refused (REFUSED_STREAM: the client may send it again). Its
// stream's window admits one byte over the start body limit, so that an
// oversized body is seen; the connection's window leaves room beside it for
// bytes that are dropped unread.
constexpr std::int32_t STREAM_WINDOW = static_cast<std::int32_t>(MAX_START_BODY) + 1;
constexpr std::int32_t CONNECTION_WINDOW = 2 * STREAM_WINDOW;
// What one header field costs against the header limit, as HTTP/2 counts it.
constexpr std::size_t FIELD_OVERHEAD = 32;

Http2Connection* self_of(void* user_data) { return static_cast<Http2Connection*>(user_data); }

nghttp2_nv header(std::string_view name, std::string_view value)
{
    return nghttp2_nv{reinterpret_cast<std::uint8_t*>(const_cast<char*>(name.data())),
                      reinterpret_cast<std::uint8_t*>(const_cast<char*>(value.data())), name.size(), value.size(),
                      NGHTTP2_NV_FLAG_NONE};
}

HelperRequest request_of(const Http2Connection::Stream& s)
{
    HelperRequest request;
    request.method = s.method;
    request.target = s.path;
    if (s.authority)
        request.host = *s.authority;
    else if (s.host)
        request.host = *s.host;
    request.host_repeated = s.host_repeated;
    if (s.token)
        request.token = *s.token;
    if (s.content_type)
        request.content_type = *s.content_type;
    return request;
}

} // namespace

Http2Connection::Http2Connection(beast::tcp_stream stream, beast::flat_buffer buffer, Hub& hub,
                                 const ConnectionLimits& limits, std::unique_ptr<ConnectionSlot> slot,
                                 std::chrono::steady_clock::time_point head_deadline)
    : stream_(std::move(stream)), buffer_(std::move(buffer)), hub_(hub), limits_(limits), slot_(std::move(slot)),
      deadline_(head_deadline)
{}

Http2Connection::~Http2Connection()
{
    if (session_)
        nghttp2_session_del(session_);
}

template <typename Step>
void Http2Connection::guarded(Step&& step)
{
    if (!run_guarded(step, failed_))
        close();
}

// nghttp2 is C: an exception must not unwind through it. A failed callback
// makes the session fail, and the connection closes.
template <typename Step>
int Http2Connection::callback(Step&& step)
{
    return run_guarded(step, failed_) ? 0 : NGHTTP2_ERR_CALLBACK_FAILURE;
}

void Http2Connection::start()
{
    guarded([this] {
        slot_->set_evict([weak = weak_from_this(), executor = stream_.get_executor()] {
            boost::asio::post(executor, [weak] {
                if (const auto self = weak.lock())
                    self->close();
            });
        });
        nghttp2_session_callbacks* callbacks = nullptr;
        if (nghttp2_session_callbacks_new(&callbacks) != 0)
            return close();
        nghttp2_session_callbacks_set_on_begin_headers_callback(callbacks, on_begin_headers);
        nghttp2_session_callbacks_set_on_header_callback(callbacks, on_header);
        nghttp2_session_callbacks_set_on_data_chunk_recv_callback(callbacks, on_data_chunk);
        nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, on_frame_recv);
        nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, on_stream_close);
        nghttp2_option* option = nullptr;
        int rv = nghttp2_option_new(&option);
        if (rv == 0) {
            // Body bytes return to the client's window only once answered.
            nghttp2_option_set_no_auto_window_update(option, 1);
            rv = nghttp2_session_server_new2(&session_, callbacks, this, option);
            nghttp2_option_del(option);
        }
        nghttp2_session_callbacks_del(callbacks);
        if (rv != 0)
            return close();
        const nghttp2_settings_entry settings[] = {
            {NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, MAX_CONCURRENT_STREAMS},
            {NGHTTP2_SETTINGS_INITIAL_WINDOW_SIZE, static_cast<std::uint32_t>(STREAM_WINDOW)},
        };
        nghttp2_submit_settings(session_, NGHTTP2_FLAG_NONE, settings, 2);
        nghttp2_session_set_local_window_size(session_, NGHTTP2_FLAG_NONE, 0, CONNECTION_WINDOW);
        const auto data = buffer_.cdata();
        const bool ok = feed(static_cast<const char*>(data.data()), data.size());
        buffer_.consume(buffer_.size());
        if (!ok)
            return close();
        do_write();
        do_read();
    });
}

bool Http2Connection::feed(const char* data, std::size_t size)
{
    const ssize_t rv = nghttp2_session_mem_recv(session_, reinterpret_cast<const std::uint8_t*>(data), size);
    return rv >= 0 && static_cast<std::size_t>(rv) == size;
}

void Http2Connection::do_read()
{
    if (closed_)
        return;
    stream_.expires_at(deadline_);
    stream_.async_read_some(boost::asio::buffer(read_buffer_),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                self->guarded([&] {
                                    if (ec || !self->feed(self->read_buffer_, n))
                                        return self->close();
                                    self->do_write();
                                    if (nghttp2_session_want_read(self->session_))
                                        self->do_read();
                                });
                            });
}

void Http2Connection::do_write()
{
    if (closed_ || writing_)
        return;
    out_.clear();
    for (;;) {
        const std::uint8_t* data = nullptr;
        const ssize_t n = nghttp2_session_mem_send(session_, &data);
        if (n < 0)
            return close();
        if (n == 0)
            break;
        out_.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(n));
    }
    if (out_.empty()) {
        if (!nghttp2_session_want_read(session_) && !nghttp2_session_want_write(session_))
            close();
        return;
    }
    writing_ = true;
    boost::asio::async_write(stream_, boost::asio::buffer(out_),
                             [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                 self->guarded([&] {
                                     self->writing_ = false;
                                     if (ec)
                                         return self->close();
                                     self->do_write();
                                 });
                             });
}

void Http2Connection::close()
{
    if (closed_)
        return;
    closed_ = true;
    beast::error_code ignored;
    stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    stream_.close();
}

// A request head is complete: the idle time counts from here. Only a start
// request with an acceptable Host goes on to read its body; every other
// request is answered now.
void Http2Connection::on_head(std::int32_t stream_id, bool end_stream)
{
    deadline_ = std::chrono::steady_clock::now() + limits_.idle_time;
    slot_->mark_request();
    auto it = streams_.find(stream_id);
    if (it == streams_.end())
        return;
    Stream& s = it->second;
    s.reads_body = s.head_bytes <= HEADER_LIMIT && reads_body(request_of(s));
    if (!s.reads_body || end_stream)
        return dispatch(stream_id);
    if (body_stream_ != 0) {
        s.answered = true;
        nghttp2_submit_rst_stream(session_, NGHTTP2_FLAG_NONE, stream_id, NGHTTP2_REFUSED_STREAM);
        return;
    }
    body_stream_ = stream_id;
}

void Http2Connection::dispatch(std::int32_t stream_id)
{
    auto it = streams_.find(stream_id);
    if (it == streams_.end() || it->second.answered)
        return;
    Stream& s = it->second;
    s.answered = true;
    HelperReply reply;
    if (s.head_bytes > HEADER_LIMIT) {
        reply = header_too_large_reply();
    } else if (s.too_large) {
        reply = body_too_large_reply();
    } else {
        HelperRequest request = request_of(s);
        request.body = s.body;
        reply = handle_request(request, hub_);
    }
    release_body(stream_id, s);
    const std::string status = std::to_string(reply.status);
    const std::string length = std::to_string(reply.body.size());
    s.reply_body = s.method == "HEAD" ? std::string() : std::move(reply.body);
    const nghttp2_nv headers[] = {header(":status", status), header("content-type", reply.content_type),
                                  header("content-length", length)};
    nghttp2_data_provider provider{};
    provider.read_callback = read_body;
    nghttp2_submit_response(session_, stream_id, headers, 3, s.method == "HEAD" ? nullptr : &provider);
}

// Hands the stream's buffered body bytes back to the client's window.
void Http2Connection::release_body(std::int32_t stream_id, Stream& s)
{
    if (!s.body.empty())
        nghttp2_session_consume(session_, stream_id, s.body.size());
    std::string().swap(s.body);
    if (body_stream_ == stream_id && s.answered)
        body_stream_ = 0;
}

int Http2Connection::on_begin_headers(nghttp2_session*, const nghttp2_frame* frame, void* user_data)
{
    auto* self = self_of(user_data);
    return self->callback([&] {
        if (frame->hd.type == NGHTTP2_HEADERS && frame->headers.cat == NGHTTP2_HCAT_REQUEST)
            self->streams_.try_emplace(frame->hd.stream_id);
    });
}

int Http2Connection::on_header(nghttp2_session*, const nghttp2_frame* frame, const std::uint8_t* name,
                               std::size_t namelen, const std::uint8_t* value, std::size_t valuelen, std::uint8_t,
                               void* user_data)
{
    auto* self = self_of(user_data);
    return self->callback([&] {
        auto it = self->streams_.find(frame->hd.stream_id);
        if (it == self->streams_.end())
            return;
        Stream& s = it->second;
        // Trailers count against the same limit; only the head's fields are kept.
        s.head_bytes += namelen + valuelen + FIELD_OVERHEAD;
        if (s.head_bytes > HEADER_LIMIT || frame->headers.cat != NGHTTP2_HCAT_REQUEST)
            return;
        const std::string_view key(reinterpret_cast<const char*>(name), namelen);
        std::string text(reinterpret_cast<const char*>(value), valuelen);
        auto keep_first = [&text](std::optional<std::string>& slot) {
            if (!slot)
                slot = std::move(text);
        };
        if (key == ":method") {
            s.method = std::move(text);
        } else if (key == ":path") {
            s.path = std::move(text);
        } else if (key == ":authority") {
            keep_first(s.authority);
        } else if (key == "host") {
            s.host_repeated = s.host_repeated || s.host.has_value();
            keep_first(s.host);
        } else if (key == TOKEN_HEADER) {
            keep_first(s.token);
        } else if (key == "content-type") {
            keep_first(s.content_type);
        }
    });
}

int Http2Connection::on_data_chunk(nghttp2_session* session, std::uint8_t, std::int32_t stream_id,
                                   const std::uint8_t* data, std::size_t len, void* user_data)
{
    auto* self = self_of(user_data);
    return self->callback([&] {
        auto it = self->streams_.find(stream_id);
        if (it == self->streams_.end() || !it->second.reads_body || it->second.answered) {
            nghttp2_session_consume(session, stream_id, len); // dropped unread
            return;
        }
        Stream& s = it->second;
        if (s.too_large || s.body.size() + len > MAX_START_BODY) {
            s.too_large = true;
            self->release_body(stream_id, s);
            nghttp2_session_consume(session, stream_id, len);
            return;
        }
        s.body.append(reinterpret_cast<const char*>(data), len);
    });
}

int Http2Connection::on_frame_recv(nghttp2_session*, const nghttp2_frame* frame, void* user_data)
{
    auto* self = self_of(user_data);
    return self->callback([&] {
        const bool end_stream = frame->hd.flags & NGHTTP2_FLAG_END_STREAM;
        if (frame->hd.type == NGHTTP2_HEADERS && frame->headers.cat == NGHTTP2_HCAT_REQUEST)
            self->on_head(frame->hd.stream_id, end_stream);
        else if ((frame->hd.type == NGHTTP2_HEADERS || frame->hd.type == NGHTTP2_DATA) && end_stream)
            self->dispatch(frame->hd.stream_id);
    });
}

int Http2Connection::on_stream_close(nghttp2_session*, std::int32_t stream_id, std::uint32_t, void* user_data)
{
    auto* self = self_of(user_data);
    return self->callback([&] {
        auto it = self->streams_.find(stream_id);
        if (it == self->streams_.end())
            return;
        it->second.answered = true;
        self->release_body(stream_id, it->second);
        self->streams_.erase(it);
    });
}

ssize_t Http2Connection::read_body(nghttp2_session*, std::int32_t stream_id, std::uint8_t* buf, std::size_t length,
                                   std::uint32_t* data_flags, nghttp2_data_source*, void* user_data)
{
    auto* self = self_of(user_data);
    auto it = self->streams_.find(stream_id);
    if (it == self->streams_.end()) {
        *data_flags |= NGHTTP2_DATA_FLAG_EOF;
        return 0;
    }
    Stream& s = it->second;
    const std::size_t n = std::min(length, s.reply_body.size() - s.sent);
    std::memcpy(buf, s.reply_body.data() + s.sent, n);
    s.sent += n;
    if (s.sent == s.reply_body.size())
        *data_flags |= NGHTTP2_DATA_FLAG_EOF;
    return static_cast<ssize_t>(n);
}

} // namespace tovra::helper
