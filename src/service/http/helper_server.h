#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "http/connection_limits.h"
#include "http/connection_registry.h"
#include "http/socket_setup.h"
#include "hub/request_router.h"

namespace tovra::helper {

// The helper's HTTP listener: HTTP/1.1 with persistent connections, or HTTP/2
// in clear text when a connection opens with the HTTP/2 preface. Each
// connection runs on a strand of its own; the route handler runs on the
// worker thread that serves the request. An exception never ends a worker:
// it closes the one connection it came from.
class HelperServer {
public:
    HelperServer(boost::asio::io_context& io, Hub& hub, SocketSetup& sockets, ConnectionLimits limits = {});

    // Creates, prepares as the platform asks, binds and listens (backlog 128).
    // On failure the listener stays closed and the error is given back.
    boost::system::error_code listen(const boost::asio::ip::tcp::endpoint& endpoint);
    void start_accepting();
    // Accepts and serves on `workers` threads, the calling one included, until
    // the runtime stops (for the helper: until the process ends).
    void serve(unsigned workers);

    boost::asio::ip::tcp::endpoint local_endpoint() const;
    std::size_t open_connections() const;

private:
    void accept_next();
    void run_worker();

    boost::asio::io_context& io_;
    Hub& hub_;
    SocketSetup& sockets_;
    const ConnectionLimits limits_;
    std::shared_ptr<ConnectionRegistry> registry_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer retry_timer_;
};

} // namespace tovra::helper
