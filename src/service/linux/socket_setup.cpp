#include "linux/socket_setup.h"

#include <fcntl.h>

namespace tovra::helper {

boost::system::error_code LinuxSocketSetup::prepare_listener(boost::asio::ip::tcp::acceptor& acceptor)
{
    ::fcntl(acceptor.native_handle(), F_SETFD, FD_CLOEXEC);
    // This only lets a restarted helper bind over connections of its
    // predecessor still in TIME_WAIT (Windows allows that without an option);
    // a port that another process listens on still fails.
    boost::system::error_code ec;
    acceptor.set_option(boost::asio::ip::tcp::acceptor::reuse_address(true), ec);
    return ec;
}

void LinuxSocketSetup::prepare_connection(boost::asio::ip::tcp::socket& socket)
{
    ::fcntl(socket.native_handle(), F_SETFD, FD_CLOEXEC);
}

} // namespace tovra::helper
