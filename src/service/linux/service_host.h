#pragma once

#include "host/service_host.h"
#include "linux/socket_setup.h"

namespace tovra::helper {

// The helper's host on Linux: the dispatcher channel of our `sc` stand-in
// (linux/service_dispatcher.h). A stop control reports stopped and ends the
// process at once.
class LinuxServiceHost final : public ServiceHost {
public:
    bool register_controls() override;
    bool report_running() override;
    [[noreturn]] void stop_with_error(std::uint32_t exit_code) override;
    std::string socket_error_text(const boost::system::error_code& ec) const override;
    SocketSetup& sockets() override { return sockets_; }

private:
    LinuxSocketSetup sockets_;
};

} // namespace tovra::helper
