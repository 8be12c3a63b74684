// tovraHelperService on Linux: the service host. Runs only when started by
// the service manager stand-in; serves the helper routes on 127.0.0.1:47890.
//
// What it exposes, to whom, and why each check exists:
// - Five routes on the IPv4 loopback only; the Host header must name the
//   loopback listener, so a web page reached through DNS rebinding is refused.
// - Every route needs the token (the expected core digest), compared in
//   constant time.
// - A start runs only our own core: the canonical path of tovraCore.exe beside
//   this executable, opened once without following symlinks, hashed and started
//   from the same descriptor, with one argument of the client's pipe-name form.
// - Bodies and core output lines are bounded; the core inherits only its
//   standard streams.
#include <signal.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "hub/helper_protocol.h"
#include "hub/request_router.h"
#include "http/helper_server.h"
#include "linux/core_process.h"
#include "linux/service_dispatcher.h"
#include "tovra_core_digest.h"
#include "wintools/scm_channel.h"

namespace {

namespace asio = boost::asio;
namespace scm = tovra::platform::scm;
using namespace tovra::helper;

std::uint32_t on_service_control(std::uint32_t control)
{
    switch (control) {
    case scm::SERVICE_CONTROL_STOP:
        // Report stopped first so the manager never waits on a process that is gone.
        set_service_status({scm::SERVICE_STOPPED, 0, 0, 0});
        std::_Exit(0);
    case scm::SERVICE_CONTROL_INTERROGATE:
        return scm::NO_ERROR;
    default:
        return scm::ERROR_CALL_NOT_IMPLEMENTED;
    }
}

void run_service(asio::io_context& io, unsigned workers)
{
    if (!register_service_ctrl_handler(SERVICE_NAME, on_service_control))
        return;

    static LinuxCoreControl core(LinuxCoreControl::own_core_path(), TOVRA_CORE_SHA256, log_ring(), last_error_slot());
    static Hub hub{TOVRA_CORE_SHA256, core, log_ring(), last_error_slot(), status_clock()};
    HelperServer server(io, hub);

    // Bind before reporting running: "running" then means the port answers.
    const auto ec = server.listen({asio::ip::make_address_v4(LISTEN_HOST), LISTEN_PORT});
    if (ec) {
        std::fprintf(stderr, "error binding to %s:%u: error creating server listener: %s (os error %d)\n",
                     std::string(LISTEN_HOST).c_str(), LISTEN_PORT, ec.message().c_str(), ec.value());
        std::fflush(stderr);
        set_service_status({scm::SERVICE_STOPPED, 0, static_cast<std::uint32_t>(ec.value()), 0});
        std::_Exit(1);
    }
    if (!set_service_status({scm::SERVICE_RUNNING, scm::SERVICE_ACCEPT_STOP, 0, 0}))
        return;

    server.serve(workers);
}

void run_service_main(std::vector<std::string> /*args: ignored*/)
{
    const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    asio::io_context io(static_cast<int>(workers));
    run_service(io, workers);
}

} // namespace

int main()
{
    ::signal(SIGPIPE, SIG_IGN);
    const std::uint32_t error = start_service_ctrl_dispatcher(SERVICE_NAME, run_service_main);
    std::fprintf(stderr, "Error: the service control dispatcher could not be started: %s (os error %u)\n",
                 service_error_message(error).c_str(), error);
    return 1;
}
