#pragma once

#include "http/socket_setup.h"

namespace tovra::helper {

// Windows: handles the core cannot inherit; no address reuse (binding over
// connections in TIME_WAIT needs no option there, and the option would let
// another process share the port).
class WindowsSocketSetup final : public SocketSetup {
public:
    boost::system::error_code prepare_listener(boost::asio::ip::tcp::acceptor& acceptor) override;
    void prepare_connection(boost::asio::ip::tcp::socket& socket) override;
};

} // namespace tovra::helper
