#pragma once

#include <boost/system/error_code.hpp>
#include <cstdint>
#include <string>
#include <string_view>

#include "http/socket_setup.h"
#include "hub/core_control.h"

namespace tovra::helper {

// What the portable service needs of its platform: the service manager it
// reports to (Linux: our `sc` stand-in's channel; Windows: the service
// control manager) and the treatment of its sockets.
class ServiceHost {
public:
    virtual ~ServiceHost() = default;

    // Registers the handler of the manager's controls; a stop ends the
    // helper, and the core it started lives on. False: nothing can be
    // reported, and the service gives up.
    virtual bool register_controls() = 0;
    virtual bool report_running() = 0;
    // Reports stopped with `exit_code` and ends the process with exit code 1.
    [[noreturn]] virtual void stop_with_error(std::uint32_t exit_code) = 0;
    // The system's text for a socket error, as the helper's error line shows it.
    virtual std::string socket_error_text(const boost::system::error_code& ec) const = 0;
    virtual SocketSetup& sockets() = 0;
};

// The helper's life as a service: registers with the manager, binds the
// listener before it reports running (so "running" means the port answers;
// a port already taken stops the service with the bind's error), then serves
// on one worker thread per processor until the process ends.
void run_service(ServiceHost& host, CoreControl& core, std::string_view expected_digest);

} // namespace tovra::helper
