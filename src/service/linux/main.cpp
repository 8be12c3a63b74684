// tovraHelperService on Linux: runs only when started by the service manager
// stand-in; what it serves, and to whom, is in ../README.md.
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/service_host.h"
#include "hub/helper_protocol.h"
#include "linux/core_process.h"
#include "linux/service_dispatcher.h"
#include "linux/service_host.h"
#include "tovra_core_digest.h"

namespace {

using namespace tovra::helper;

void run_service_main(std::vector<std::string> /*args: ignored*/)
{
    static LinuxServiceHost host;
    static LinuxCoreControl core(LinuxCoreControl::own_core_path(), TOVRA_CORE_SHA256, log_ring(), last_error_slot());
    run_service(host, core, TOVRA_CORE_SHA256);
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
