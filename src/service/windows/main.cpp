// tovraHelperService on Windows: the service host. Runs only under the
// service control manager; serves the helper routes on 127.0.0.1:47890 over
// HTTP/1.1 (this build has no HTTP/2).
//
// What it exposes, to whom, and why each check exists:
// - Five routes on the IPv4 loopback only; the Host header must name the
//   loopback listener, so a web page reached through DNS rebinding is refused.
// - Every route needs the token (the expected core digest), compared in
//   constant time.
// - A start runs only our own core: tovraCore.exe beside this executable,
//   opened with read sharing only, hashed and kept open until its process is
//   created, with one argument of the client's pipe-name form.
// - Bodies and core output lines are bounded; the core inherits only its
//   error pipe (and our standard input and output, if we hold any).
#include <windows.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>
#include <vector>

#include "hub/helper_protocol.h"
#include "hub/request_router.h"
#include "http/helper_server.h"
#include "tovra_core_digest.h"
#include "windows/core_process.h"
#include "windows/win_text.h"

namespace {

namespace asio = boost::asio;
using namespace tovra::helper;

// The one status record of the service's life, and the handle it goes to.
// The handle is written once, before the handler can be called.
SERVICE_STATUS_HANDLE status_handle = nullptr;

// Time for the stop control's answer to reach the manager before the process ends.
constexpr auto STOP_ANSWER_GRACE = std::chrono::milliseconds(100);

SERVICE_STATUS service_status(DWORD state, DWORD exit_code)
{
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    status.dwWin32ExitCode = exit_code;
    status.dwServiceSpecificExitCode = 0;
    status.dwCheckPoint = 0;
    status.dwWaitHint = 0;
    return status;
}

std::wstring service_name_wide() { return *to_wide(SERVICE_NAME); }

// Reports stopped once the stop control's answer is on its way: the manager
// then knows the service ended, and the dispatcher returns in main, which ends
// the process with exit code 0. The core is an ordinary child and keeps running.
void finish_stop()
{
    std::this_thread::sleep_for(STOP_ANSWER_GRACE);
    SERVICE_STATUS stopped = service_status(SERVICE_STOPPED, NO_ERROR);
    if (!::SetServiceStatus(status_handle, &stopped))
        ::ExitProcess(0);
}

DWORD WINAPI on_service_control(DWORD control, DWORD /*event_type*/, LPVOID /*event_data*/, LPVOID /*context*/)
{
    switch (control) {
    case SERVICE_CONTROL_STOP: {
        // Some managers run this handler beside the dispatcher's main loop, so
        // reporting stopped here could end the process before this answer is
        // delivered; the report follows from a thread of its own.
        SERVICE_STATUS stopping = service_status(SERVICE_STOP_PENDING, NO_ERROR);
        ::SetServiceStatus(status_handle, &stopping);
        try {
            std::thread(finish_stop).detach();
        } catch (const std::system_error&) {
            ::ExitProcess(0);
        }
        return NO_ERROR;
    }
    case SERVICE_CONTROL_INTERROGATE:
        return NO_ERROR;
    default:
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

void run_service(asio::io_context& io, unsigned workers)
{
    status_handle = ::RegisterServiceCtrlHandlerExW(service_name_wide().c_str(), on_service_control, nullptr);
    if (!status_handle)
        return;

    static WindowsCoreControl core(WindowsCoreControl::own_core_path(), TOVRA_CORE_SHA256, log_ring(),
                                   last_error_slot());
    static Hub hub{TOVRA_CORE_SHA256, core, log_ring(), last_error_slot(), status_clock()};
    HelperServer server(io, hub);

    // Bind before reporting running: "running" then means the port answers.
    const auto ec = server.listen({asio::ip::make_address_v4(LISTEN_HOST), LISTEN_PORT});
    if (ec) {
        std::fprintf(stderr, "error binding to %s:%u: error creating server listener: %s\n",
                     std::string(LISTEN_HOST).c_str(), LISTEN_PORT,
                     os_error_text(static_cast<DWORD>(ec.value())).c_str());
        std::fflush(stderr);
        SERVICE_STATUS failed = service_status(SERVICE_STOPPED, static_cast<DWORD>(ec.value()));
        ::SetServiceStatus(status_handle, &failed);
        ::ExitProcess(1);
    }
    SERVICE_STATUS running = service_status(SERVICE_RUNNING, NO_ERROR);
    if (!::SetServiceStatus(status_handle, &running))
        return;

    server.serve(workers);
}

void WINAPI run_service_main(DWORD /*argc*/, LPWSTR* /*argv: start arguments are ignored*/)
{
    try {
        const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
        asio::io_context io(static_cast<int>(workers));
        run_service(io, workers);
    } catch (const std::exception&) {
        // The runtime could not be built: nothing is reported.
    }
}

} // namespace

int main()
{
    std::wstring name = service_name_wide();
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
