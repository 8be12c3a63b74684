#pragma once

#include "host/service_host.h"
#include "windows/socket_setup.h"

namespace tovra::helper {

// The helper's host on Windows: the service control manager. A stop control
// reports stop-pending, then stopped from a thread of its own, after which the
// dispatcher returns in main and the process ends.
class WindowsServiceHost final : public ServiceHost {
public:
    bool register_controls() override;
    bool report_running() override;
    [[noreturn]] void stop_with_error(std::uint32_t exit_code) override;
    std::string socket_error_text(const boost::system::error_code& ec) const override;
    SocketSetup& sockets() override { return sockets_; }

private:
    WindowsSocketSetup sockets_;
};

} // namespace tovra::helper
