#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

namespace tovra::helper {

// What the platform does to the helper's sockets before they are used: above
// all, processes the helper starts (the core) must not inherit them.
class SocketSetup {
public:
    virtual ~SocketSetup() = default;

    // A freshly opened listener, before it binds.
    virtual boost::system::error_code prepare_listener(boost::asio::ip::tcp::acceptor& acceptor) = 0;
    // A freshly accepted connection.
    virtual void prepare_connection(boost::asio::ip::tcp::socket& socket) = 0;
};

} // namespace tovra::helper
