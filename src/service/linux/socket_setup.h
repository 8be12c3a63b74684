#pragma once

#include "http/socket_setup.h"

namespace tovra::helper {

// Linux: close-on-exec descriptors, and a listener that may bind over its
// predecessor's connections still in TIME_WAIT.
class LinuxSocketSetup final : public SocketSetup {
public:
    boost::system::error_code prepare_listener(boost::asio::ip::tcp::acceptor& acceptor) override;
    void prepare_connection(boost::asio::ip::tcp::socket& socket) override;
};

} // namespace tovra::helper
