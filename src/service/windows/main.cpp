// tovraHelperService on Windows: runs only under the service control manager;
// what it serves, and to whom, is in ../README.md. HTTP/1.1 only (this build
// has no HTTP/2).
#include <windows.h>

#include <cstdio>
#include <exception>
#include <string>

#include "host/service_host.h"
#include "hub/helper_protocol.h"
#include "tovra_core_digest.h"
#include "windows/core_process.h"
#include "windows/service_host.h"
#include "windows/win_text.h"

namespace {

using namespace tovra::helper;

void WINAPI run_service_main(DWORD /*argc*/, LPWSTR* /*argv: start arguments are ignored*/)
{
    try {
        static WindowsServiceHost host;
        static WindowsCoreControl core(WindowsCoreControl::own_core_path(), TOVRA_CORE_SHA256, log_ring(),
                                       last_error_slot());
        run_service(host, core, TOVRA_CORE_SHA256);
    } catch (const std::exception&) {
        // The runtime could not be built: nothing is reported.
    }
}

} // namespace

int main()
{
    std::wstring name = *to_wide(SERVICE_NAME);
    SERVICE_TABLE_ENTRYW table[] = {{name.data(), run_service_main}, {nullptr, nullptr}};
    if (!::StartServiceCtrlDispatcherW(table)) {
        const DWORD error = ::GetLastError();
        std::fprintf(stderr, "Error: the service control dispatcher could not be started: %s\n",
                     os_error_text(error).c_str());
        return 1;
    }
    // The service has reported stopped: end every thread, the runtime's too.
    ::ExitProcess(0);
}
