#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovra::helper {

// The service-host layer on Linux, in the shape of the service control
// manager's dispatcher: the process is connected to the supervisor of our
// `sc` stand-in through an inherited channel, reports its status there and
// receives its controls on the dispatcher thread.
struct ServiceStatus {
    std::uint32_t current_state = 0;
    std::uint32_t controls_accepted = 0;
    std::uint32_t win32_exit_code = 0;
    std::uint32_t service_exit_code = 0;
};

using ServiceMain = void (*)(std::vector<std::string> args);
using ControlHandler = std::uint32_t (*)(std::uint32_t control);

// Runs `service_main` on a thread of its own and serves controls on the
// calling thread for the rest of the process's life. Returns only on failure,
// with the system error code (1063 when the process was not started by the
// service manager).
std::uint32_t start_service_ctrl_dispatcher(std::string_view service_name, ServiceMain service_main);

bool register_service_ctrl_handler(std::string_view service_name, ControlHandler handler);
bool set_service_status(const ServiceStatus& status);

// The system's message for a service-manager error code.
std::string service_error_message(std::uint32_t code);

} // namespace tovra::helper
