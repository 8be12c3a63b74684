#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "hub/request_router.h"

namespace tovra::helper {

// The helper's HTTP listener: HTTP/1.1 with persistent connections, or HTTP/2
// in clear text when a connection opens with the HTTP/2 preface. Each
// connection runs on a strand of its own; the route handler runs on the
// worker thread that serves the request.
class HelperServer {
public:
    HelperServer(boost::asio::io_context& io, Hub& hub);

    // Creates, binds and listens (backlog 128, no address reuse). On failure
    // the listener stays closed and the error is given back.
    boost::system::error_code listen(const boost::asio::ip::tcp::endpoint& endpoint);
    void start_accepting();
    // Accepts and serves on `workers` threads, the calling one included, until
    // the runtime stops (for the helper: until the process ends).
    void serve(unsigned workers);

private:
    void accept_next();

    boost::asio::io_context& io_;
    Hub& hub_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer retry_timer_;
};

} // namespace tovra::helper
