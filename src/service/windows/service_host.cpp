#include "windows/service_host.h"

#include <windows.h>

#include <chrono>
#include <system_error>
#include <thread>

#include "hub/helper_protocol.h"
#include "windows/win_text.h"

namespace tovra::helper {

namespace {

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

} // namespace

bool WindowsServiceHost::register_controls()
{
    status_handle = ::RegisterServiceCtrlHandlerExW(to_wide(SERVICE_NAME)->c_str(), on_service_control, nullptr);
    return status_handle != nullptr;
}

bool WindowsServiceHost::report_running()
{
    SERVICE_STATUS running = service_status(SERVICE_RUNNING, NO_ERROR);
    return ::SetServiceStatus(status_handle, &running);
}

void WindowsServiceHost::stop_with_error(std::uint32_t exit_code)
{
    SERVICE_STATUS failed = service_status(SERVICE_STOPPED, exit_code);
    ::SetServiceStatus(status_handle, &failed);
    ::ExitProcess(1);
}

std::string WindowsServiceHost::socket_error_text(const boost::system::error_code& ec) const
{
    return os_error_text(static_cast<DWORD>(ec.value()));
}

} // namespace tovra::helper
