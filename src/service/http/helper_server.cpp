#include "http/helper_server.h"

#include <boost/asio/strand.hpp>
#include <thread>
#include <vector>

#include "http/helper_connection.h"

#if !defined(_WIN32)
#include <fcntl.h>
#endif

namespace tovra::helper {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

constexpr int LISTEN_BACKLOG = 128;

// Processes the helper starts must not inherit its sockets.
template <typename Socket>
void keep_from_children(Socket& socket)
{
#if !defined(_WIN32)
    ::fcntl(socket.native_handle(), F_SETFD, FD_CLOEXEC);
#else
    const SOCKET native = socket.native_handle();
    ::SetHandleInformation(reinterpret_cast<HANDLE>(native), HANDLE_FLAG_INHERIT, 0);
#endif
}

} // namespace

HelperServer::HelperServer(asio::io_context& io, Hub& hub) : io_(io), hub_(hub), acceptor_(io), retry_timer_(io) {}

boost::system::error_code HelperServer::listen(const tcp::endpoint& endpoint)
{
    boost::system::error_code ec;
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) {
        keep_from_children(acceptor_);
#if !defined(_WIN32)
        // On Linux this only lets a restarted helper bind over connections of
        // its predecessor still in TIME_WAIT (Windows allows that without an
        // option); a port that another process listens on still fails.
        acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
#endif
    }
    if (!ec)
        acceptor_.bind(endpoint, ec);
    if (!ec)
        acceptor_.listen(LISTEN_BACKLOG, ec);
    if (!ec)
        acceptor_.non_blocking(true, ec);
    if (ec) {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
    }
    return ec;
}

void HelperServer::start_accepting() { accept_next(); }

void HelperServer::serve(unsigned workers)
{
    start_accepting();
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < workers; ++i)
        threads.emplace_back([this] { io_.run(); });
    io_.run();
    for (auto& thread : threads)
        thread.join();
}

void HelperServer::accept_next()
{
    acceptor_.async_accept(asio::make_strand(io_), [this](boost::system::error_code ec, tcp::socket socket) {
        if (!ec) {
            keep_from_children(socket);
            boost::system::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            std::make_shared<HelperConnection>(std::move(socket), hub_)->start();
            accept_next();
            return;
        }
        if (ec == asio::error::connection_aborted || ec == asio::error::connection_reset
            || ec == asio::error::connection_refused) {
            accept_next();
            return;
        }
        // Out of descriptors or similar: pause instead of spinning.
        retry_timer_.expires_after(std::chrono::seconds(1));
        retry_timer_.async_wait([this](boost::system::error_code) { accept_next(); });
    });
}

} // namespace tovra::helper
