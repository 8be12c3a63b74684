/*
 * Maps Windows error numbers to fixed English message texts through a single switch, with no state
 * and no system lookup.
 */
#include "wintools/win_error.h"

namespace tovra::platform {

// A code returned by start_supervised() or send_control() can be passed in as it is.
std::string win_error_message(unsigned code)
{
    switch (code) {
    case 2:
        return "The system cannot find the file specified.";
    case 5:
        return "Access is denied.";
    case 120:
        return "This function is not supported on this system.";
    case 1052:
        return "The requested control is not valid for this service.";
    case 1053:
        return "The service did not respond to the start or control request in a timely fashion.";
    case 1056:
        return "An instance of the service is already running.";
    case 1060:
        return "The specified service does not exist as an installed service.";
    case 1062:
        return "The service has not been started.";
    case 1063:
        return "The service process could not connect to the service controller.";
    case 1067:
        return "The process terminated unexpectedly.";
    case 1073:
        return "The specified service already exists.";
    case 1077:
        return "No attempts to start the service have been made since the last boot.";
    case 1223:
        return "The operation was canceled by the user.";
    case 1639:
        return "Invalid command line argument.";
    // Zero ends up here as well, so a caller must deal with success before asking for a text. A
    // newly reported code needs its own case to get a useful message.
    default:
        return "Unknown error.";
    }
}

} // namespace tovra::platform
