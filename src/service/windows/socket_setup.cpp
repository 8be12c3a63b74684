/*
 * Clears the inherit flag on the listening socket's handle and on a connection's handle, so a
 * child process started with handle inheritance gets neither of them.
 */
#include "windows/socket_setup.h"

#include <windows.h>

namespace tovra::helper {

namespace {

void keep_from_children(SOCKET native)
{
    ::SetHandleInformation(reinterpret_cast<HANDLE>(native), HANDLE_FLAG_INHERIT, 0);
}

} // namespace

boost::system::error_code WindowsSocketSetup::prepare_listener(boost::asio::ip::tcp::acceptor& acceptor)
{
    keep_from_children(acceptor.native_handle());
    return {};
}

void WindowsSocketSetup::prepare_connection(boost::asio::ip::tcp::socket& socket)
{
    keep_from_children(socket.native_handle());
}

} // namespace tovra::helper
