/*
 * Serves HTTP/2 requests on a connection whose preface has already been recognised. Received bytes
 * go through feed into the nghttp2 session, whose static callbacks gather each request in streams_
 * under its stream id. When a request ends, dispatch runs the router inside that same feed call
 * and queues the reply in the session; do_write must follow feed for the reply to leave. An entry
 * stays in streams_ until nghttp2 reports the stream closed, because read_body takes the reply
 * from it piece by piece.
 */
#include "http2/http2_connection.h"

#include <boost/asio/write.hpp>
#include <cstring>

#include "hub/helper_protocol.h"
#include "http/helper_connection.h"

namespace tovra::helper {

namespace beast = boost::beast;

namespace {

constexpr std::uint32_t MAX_CONCURRENT_STREAMS = 100;

Http2Connection* self_of(void* user_data) { return static_cast<Http2Connection*>(user_data); }

// nghttp2 wants non-const pointers but does not write through them. With NGHTTP2_NV_FLAG_NONE it
// copies name and value on submit, so dispatch may pass local strings.
nghttp2_nv header(std::string_view name, std::string_view value)
{
    return nghttp2_nv{reinterpret_cast<std::uint8_t*>(const_cast<char*>(name.data())),
                      reinterpret_cast<std::uint8_t*>(const_cast<char*>(value.data())), name.size(), value.size(),
                      NGHTTP2_NV_FLAG_NONE};
}

} // namespace

Http2Connection::Http2Connection(beast::tcp_stream stream, beast::flat_buffer buffer, Hub& hub)
    : stream_(std::move(stream)), buffer_(std::move(buffer)), hub_(hub)
{}

Http2Connection::~Http2Connection()
{
    // Still null when start was not run or failed before the session existed.
    if (session_)
        nghttp2_session_del(session_);
}

void Http2Connection::start()
{
    nghttp2_session_callbacks* callbacks = nullptr;
    if (nghttp2_session_callbacks_new(&callbacks) != 0)
        return close();
    nghttp2_session_callbacks_set_on_begin_headers_callback(callbacks, on_begin_headers);
    nghttp2_session_callbacks_set_on_header_callback(callbacks, on_header);
    nghttp2_session_callbacks_set_on_data_chunk_recv_callback(callbacks, on_data_chunk);
    nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, on_frame_recv);
    nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, on_stream_close);
    const int rv = nghttp2_session_server_new(&session_, callbacks, this);
    // The session keeps its own copy of the callbacks, so the table can go whether or not creation
    // worked.
    nghttp2_session_callbacks_del(callbacks);
    if (rv != 0)
        return close();
    const nghttp2_settings_entry settings[] = {{NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, MAX_CONCURRENT_STREAMS}};
    // Queued before any input is fed: a server's first frame has to be SETTINGS, and feed may
    // already queue replies.
    nghttp2_submit_settings(session_, NGHTTP2_FLAG_NONE, settings, 1);
    const auto data = buffer_.cdata();
    // The session checks the preface itself, so the bytes are passed on from the first one.
    // Complete requests behind it are answered within this call.
    const bool ok = feed(static_cast<const char*>(data.data()), data.size());
    buffer_.consume(buffer_.size());
    if (!ok)
        return close();
    do_write();
    do_read();
}

bool Http2Connection::feed(const char* data, std::size_t size)
{
    // A negative result is a fatal session error. No callback here pauses the session, so a short
    // count is treated as a failure too, and the callers close.
    const ssize_t rv = nghttp2_session_mem_recv(session_, reinterpret_cast<const std::uint8_t*>(data), size);
    return rv >= 0 && static_cast<std::size_t>(rv) == size;
}

void Http2Connection::do_read()
{
    if (closed_)
        return;
    stream_.expires_after(std::chrono::seconds(CONNECTION_IDLE_SECONDS));
    stream_.async_read_some(boost::asio::buffer(read_buffer_),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                if (ec || !self->feed(self->read_buffer_, n))
                                    return self->close();
                                self->do_write();
                                // When the session wants no more input, no read is started and
                                // do_write closes after the last output. If do_write has just
                                // closed the connection, do_read returns at once.
                                if (nghttp2_session_want_read(self->session_))
                                    self->do_read();
                            });
}

void Http2Connection::do_write()
{
    // out_ belongs to the running write and must not change until it completes. Returning loses
    // nothing: the frames wait in the session and the completion handler calls do_write again.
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
        // The pointer from nghttp2 is valid just until the next nghttp2_session_mem_send, hence
        // the copy. All frames that are ready leave in one write.
        out_.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(n));
    }
    if (out_.empty()) {
        // With nothing to send, the connection ends if the session is finished in both directions;
        // otherwise it waits for the next read.
        if (!nghttp2_session_want_read(session_) && !nghttp2_session_want_write(session_))
            close();
        return;
    }
    writing_ = true;
    boost::asio::async_write(stream_, boost::asio::buffer(out_),
                             [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                 self->writing_ = false;
                                 if (ec)
                                     return self->close();
                                 self->do_write();
                             });
}

void Http2Connection::close()
{
    // Closing makes a pending read or write fail, and its handler calls close again.
    if (closed_)
        return;
    closed_ = true;
    beast::error_code ignored;
    stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    stream_.close();
}

void Http2Connection::dispatch(std::int32_t stream_id)
{
    auto it = streams_.find(stream_id);
    if (it == streams_.end())
        return;
    Stream& s = it->second;
    HelperReply reply;
    if (s.too_large) {
        reply = body_too_large_reply();
    } else {
        HelperRequest request;
        request.method = s.method;
        request.target = s.path;
        // :authority wins over host. With neither, the host stays unset and the router refuses the
        // request.
        if (s.authority)
            request.host = *s.authority;
        else if (s.host)
            request.host = *s.host;
        if (s.token)
            request.token = *s.token;
        if (s.content_type)
            request.content_type = *s.content_type;
        request.body = s.body;
        reply = handle_request(request, hub_);
    }
    const std::string status = std::to_string(reply.status);
    // Measured before the body is moved away, so HEAD also reports the full length.
    const std::string length = std::to_string(reply.body.size());
    s.reply_body = s.method == "HEAD" ? std::string() : std::move(reply.body);
    const nghttp2_nv headers[] = {header(":status", status), header("content-type", reply.content_type),
                                  header("content-length", length)};
    nghttp2_data_provider provider{};
    provider.read_callback = read_body;
    // This queues the reply without sending it. A null provider ends the stream with the headers,
    // as HEAD needs.
    nghttp2_submit_response(session_, stream_id, headers, 3, s.method == "HEAD" ? nullptr : &provider);
}

int Http2Connection::on_begin_headers(nghttp2_session*, const nghttp2_frame* frame, void* user_data)
{
    // Trailers are HEADERS frames as well, but of another category, and use the entry their
    // request opened.
    if (frame->hd.type == NGHTTP2_HEADERS && frame->headers.cat == NGHTTP2_HCAT_REQUEST)
        self_of(user_data)->streams_.try_emplace(frame->hd.stream_id);
    return 0;
}

int Http2Connection::on_header(nghttp2_session*, const nghttp2_frame* frame, const std::uint8_t* name,
                               std::size_t namelen, const std::uint8_t* value, std::size_t valuelen, std::uint8_t,
                               void* user_data)
{
    auto* self = self_of(user_data);
    auto it = self->streams_.find(frame->hd.stream_id);
    if (it == self->streams_.end())
        return 0;
    Stream& s = it->second;
    const std::string_view key(reinterpret_cast<const char*>(name), namelen);
    std::string text(reinterpret_cast<const char*>(value), valuelen);
    // Of repeated headers the first counts, as first_header does for HTTP/1.1.
    auto keep_first = [&text](std::optional<std::string>& slot) {
        if (!slot)
            slot = std::move(text);
    };
    if (key == ":method")
        s.method = std::move(text);
    else if (key == ":path")
        s.path = std::move(text);
    else if (key == ":authority")
        keep_first(s.authority);
    else if (key == "host")
        keep_first(s.host);
    else if (key == TOKEN_HEADER)
        keep_first(s.token);
    else if (key == "content-type")
        keep_first(s.content_type);
    return 0;
}

int Http2Connection::on_data_chunk(nghttp2_session*, std::uint8_t, std::int32_t stream_id, const std::uint8_t* data,
                                   std::size_t len, void* user_data)
{
    auto* self = self_of(user_data);
    auto it = self->streams_.find(stream_id);
    if (it == self->streams_.end())
        return 0;
    Stream& s = it->second;
    // A body of exactly 65536 bytes passes; 65000 bytes plus a chunk of 600 does not. From then on
    // chunks are dropped, and dispatch answers 413 when the request ends.
    if (s.too_large || s.body.size() + len > MAX_START_BODY) {
        s.too_large = true;
        s.body.clear();
        return 0;
    }
    s.body.append(reinterpret_cast<const char*>(data), len);
    return 0;
}

int Http2Connection::on_frame_recv(nghttp2_session*, const nghttp2_frame* frame, void* user_data)
{
    // A request without a body ends on its HEADERS frame, one with a body on its last DATA frame
    // or on trailers. on_data_chunk has seen that frame's bytes by then.
    if ((frame->hd.type == NGHTTP2_HEADERS || frame->hd.type == NGHTTP2_DATA)
        && (frame->hd.flags & NGHTTP2_FLAG_END_STREAM))
        self_of(user_data)->dispatch(frame->hd.stream_id);
    return 0;
}

int Http2Connection::on_stream_close(nghttp2_session*, std::int32_t stream_id, std::uint32_t, void* user_data)
{
    self_of(user_data)->streams_.erase(stream_id);
    return 0;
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
    // Called until EOF is set. A reply of 20000 bytes with room for 16384 gives 16384 bytes first,
    // then 3616 with EOF; an empty reply sets EOF at once.
    const std::size_t n = std::min(length, s.reply_body.size() - s.sent);
    std::memcpy(buf, s.reply_body.data() + s.sent, n);
    s.sent += n;
    if (s.sent == s.reply_body.size())
        *data_flags |= NGHTTP2_DATA_FLAG_EOF;
    return static_cast<ssize_t>(n);
}

} // namespace tovra::helper
