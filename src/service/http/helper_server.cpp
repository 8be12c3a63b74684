#include "http/helper_server.h"

#include <boost/asio/strand.hpp>
#include <thread>
#include <vector>

#include "http/connection_guard.h"
#include "http/helper_connection.h"

namespace tovra::helper {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

constexpr int LISTEN_BACKLOG = 128;

} // namespace

HelperServer::HelperServer(asio::io_context& io, Hub& hub, SocketSetup& sockets, ConnectionLimits limits)
    : io_(io), hub_(hub), sockets_(sockets), limits_(limits),
      registry_(ConnectionRegistry::create(limits.max_connections)), acceptor_(io), retry_timer_(io)
{}

boost::system::error_code HelperServer::listen(const tcp::endpoint& endpoint)
{
    boost::system::error_code ec;
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec)
        ec = sockets_.prepare_listener(acceptor_);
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
        threads.emplace_back([this] { run_worker(); });
    run_worker();
    for (auto& thread : threads)
        thread.join();
}

asio::ip::tcp::endpoint HelperServer::local_endpoint() const
{
    boost::system::error_code ignored;
    return acceptor_.local_endpoint(ignored);
}

std::size_t HelperServer::open_connections() const { return registry_->size(); }

// Connections catch their own exceptions; anything else that escapes a
// handler is logged, and the worker goes on.
void HelperServer::run_worker()
{
    bool failed = false;
    while (!run_guarded([this] { io_.run(); }, failed))
        failed = false;
}

void HelperServer::accept_next()
{
    acceptor_.async_accept(asio::make_strand(io_), [this](boost::system::error_code ec, tcp::socket socket) {
        if (!ec) {
            bool failed = false;
            run_guarded(
                [&] {
                    sockets_.prepare_connection(socket);
                    boost::system::error_code ignored;
                    socket.set_option(tcp::no_delay(true), ignored);
                    std::make_shared<HelperConnection>(std::move(socket), hub_, limits_, registry_->admit())->start();
                },
                failed);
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
