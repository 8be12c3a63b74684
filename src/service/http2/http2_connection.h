#pragma once

#include <nghttp2/nghttp2.h>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "hub/request_router.h"

namespace tovra::helper {

// HTTP/2 in clear text with prior knowledge, over nghttp2's in-memory
// interface: bytes read are fed to the session, the session's output is
// written back; one read and one write at a time on the connection's strand.
class Http2Connection : public std::enable_shared_from_this<Http2Connection> {
public:
    // `buffer` holds the bytes already read, starting with the preface.
    Http2Connection(boost::beast::tcp_stream stream, boost::beast::flat_buffer buffer, Hub& hub);
    ~Http2Connection();
    Http2Connection(const Http2Connection&) = delete;
    Http2Connection& operator=(const Http2Connection&) = delete;

    void start();

    struct Stream {
        std::string method;
        std::string path;
        std::optional<std::string> authority;
        std::optional<std::string> host;
        std::optional<std::string> token;
        std::optional<std::string> content_type;
        std::string body;
        bool too_large = false;
        std::string reply_body;
        std::size_t sent = 0;
    };

private:
    bool feed(const char* data, std::size_t size);
    void do_read();
    void do_write();
    void close();
    void dispatch(std::int32_t stream_id);

    static int on_begin_headers(nghttp2_session*, const nghttp2_frame*, void*);
    static int on_header(nghttp2_session*, const nghttp2_frame*, const std::uint8_t*, std::size_t, const std::uint8_t*,
                         std::size_t, std::uint8_t, void*);
    static int on_data_chunk(nghttp2_session*, std::uint8_t, std::int32_t, const std::uint8_t*, std::size_t, void*);
    static int on_frame_recv(nghttp2_session*, const nghttp2_frame*, void*);
    static int on_stream_close(nghttp2_session*, std::int32_t, std::uint32_t, void*);
    static ssize_t read_body(nghttp2_session*, std::int32_t, std::uint8_t*, std::size_t, std::uint32_t*,
                             nghttp2_data_source*, void*);

    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
    Hub& hub_;
    nghttp2_session* session_ = nullptr;
    std::map<std::int32_t, Stream> streams_;
    std::string out_;
    bool writing_ = false;
    bool closed_ = false;
    char read_buffer_[8192];
};

} // namespace tovra::helper
