/*
 * Implements the service host on top of the dispatcher channel, turning its calls into a handler
 * registration and status reports, and answering the controls that the dispatcher thread passes
 * in.
 */
#include "linux/service_host.h"

#include <cstdlib>

#include "hub/helper_protocol.h"
#include "linux/service_dispatcher.h"
#include "wintools/scm_channel.h"

namespace tovra::helper {

namespace scm = tovra::platform::scm;

namespace {

std::uint32_t on_service_control(std::uint32_t control)
{
    switch (control) {
    case scm::SERVICE_CONTROL_STOP:
        // Report stopped first so the manager never waits on a process that is gone.
        set_service_status({scm::SERVICE_STOPPED, 0, 0, 0});
        // Ending here means a stop control gets its STATUS line but no ANSWER, which the
        // dispatcher writes only after the handler has returned.
        std::_Exit(0);
    case scm::SERVICE_CONTROL_INTERROGATE:
        return scm::NO_ERROR;
    default:
        return scm::ERROR_CALL_NOT_IMPLEMENTED;
    }
}

} // namespace

bool LinuxServiceHost::register_controls() { return register_service_ctrl_handler(SERVICE_NAME, on_service_control); }

bool LinuxServiceHost::report_running()
{
    return set_service_status({scm::SERVICE_RUNNING, scm::SERVICE_ACCEPT_STOP, 0, 0});
}

void LinuxServiceHost::stop_with_error(std::uint32_t exit_code)
{
    // The caller's code travels in the status, while the process itself exits with 1.
    set_service_status({scm::SERVICE_STOPPED, 0, exit_code, 0});
    std::_Exit(1);
}

std::string LinuxServiceHost::socket_error_text(const boost::system::error_code& ec) const
{
    return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}

} // namespace tovra::helper
