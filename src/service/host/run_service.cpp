/*
 * Builds the I/O context, hub and server in one stack frame and keeps them there until serve
 * returns. A false answer from the host ends the run early, while a failed bind leaves through
 * stop_with_error, which does not return.
 */
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <algorithm>
#include <cstdio>
#include <thread>

#include "host/service_host.h"
#include "http/helper_server.h"
#include "hub/helper_protocol.h"
#include "hub/request_router.h"

namespace tovra::helper {

void run_service(ServiceHost& host, CoreControl& core, std::string_view expected_digest)
{
    if (!host.register_controls())
        return;

    // hardware_concurrency may return 0 when the count is unknown; at least one worker must serve.
    const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    boost::asio::io_context io(static_cast<int>(workers));
    Hub hub{expected_digest, core, log_ring(), last_error_slot(), status_clock()};
    HelperServer server(io, hub, host.sockets());

    const auto ec = server.listen({boost::asio::ip::make_address_v4(LISTEN_HOST), LISTEN_PORT});
    if (ec) {
        std::fprintf(stderr, "error binding to %s:%u: error creating server listener: %s\n",
                     std::string(LISTEN_HOST).c_str(), LISTEN_PORT, host.socket_error_text(ec).c_str());
        // Flushed first because the next call ends the process.
        std::fflush(stderr);
        host.stop_with_error(static_cast<std::uint32_t>(ec.value()));
    }
    if (!host.report_running())
        return;

    server.serve(workers);
}

} // namespace tovra::helper
