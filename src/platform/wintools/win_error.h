#pragma once

#include <string>

namespace tovra::platform {

// Windows' message text for the error codes our stand-ins report.
std::string win_error_message(unsigned code);

} // namespace tovra::platform
