#pragma once

#include <string>

#include "wintools/scm_store.h"

namespace tovra::platform {

// Starts the service in a detached supervisor process and waits until the
// service reports its first status or ends. Gives 0 or a Windows error code.
unsigned start_supervised(const ScmStore& store, const std::string& name, const ServiceConfig& config);

// Sends a control to the running service through its supervisor; gives the
// handler's answer or a Windows error code.
unsigned send_control(const ScmStore& store, unsigned control);

} // namespace tovra::platform
