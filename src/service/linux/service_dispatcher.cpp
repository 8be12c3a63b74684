/*
 * Links the process to its service supervisor through an inherited stream socket that carries text
 * lines: CONTROL comes in, STATUS and ANSWER go out. The dispatcher call takes the channel, starts
 * the service main on a detached thread and then reads controls on its own thread until the peer
 * closes. Registering a handler and reporting a status both fail until the channel has been taken,
 * so they belong in the service main.
 */
#include "linux/service_dispatcher.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "wintools/scm_channel.h"

namespace tovra::helper {

namespace scm = tovra::platform::scm;

namespace {

// Set before the service thread starts, so that thread can read it without a lock; -1 means no
// channel.
int channel_fd = -1;
std::mutex write_mutex;
// Atomic because the service thread stores it while the dispatcher thread may be loading it.
std::atomic<ControlHandler> control_handler{nullptr};

bool write_line(const std::string& line)
{
    // Held for the whole line: send may accept only part of it, and a STATUS or ANSWER from the
    // other thread must not land in between.
    std::lock_guard lock(write_mutex);
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::send(channel_fd, line.data() + done, line.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The channel named by the environment, if it is a stream socket we inherited.
int take_channel()
{
    const char* value = std::getenv(scm::CHANNEL_ENV);
    if (!value)
        return -1;
    int fd = -1;
    const std::string_view text(value);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), fd);
    ::unsetenv(scm::CHANNEL_ENV);
    // The value must be a number to its last character, so "7x" is refused, and descriptors 0 to 2
    // are the standard streams.
    if (ec != std::errc() || end != text.data() + text.size() || fd < 3)
        return -1;
    struct stat st {};
    int type = 0;
    socklen_t length = sizeof type;
    if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode) || ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0
        || type != SOCK_STREAM)
        return -1;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

} // namespace

std::string service_error_message(std::uint32_t code)
{
    switch (code) {
    case scm::ERROR_FAILED_SERVICE_CONTROLLER_CONNECT:
        return "The service process could not connect to the service controller.";
    case scm::ERROR_CALL_NOT_IMPLEMENTED:
        return "This function is not supported on this system.";
    default:
        return "Unknown error.";
    }
}

std::uint32_t start_service_ctrl_dispatcher(std::string_view service_name, ServiceMain service_main)
{
    channel_fd = take_channel();
    if (channel_fd < 0)
        return scm::ERROR_FAILED_SERVICE_CONTROLLER_CONNECT;

    std::thread(service_main, std::vector<std::string>{std::string(service_name)}).detach();

    std::string pending;
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(channel_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            std::_Exit(0); // the manager is gone; a service cannot outlive it
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t end;
        // One read may end inside a line or hold several: "CONT" waits in pending until "ROL 1"
        // and its newline arrive, then both form one control.
        while ((end = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            unsigned code = 0;
            constexpr std::string_view PREFIX = "CONTROL ";
            if (line.compare(0, PREFIX.size(), PREFIX) != 0)
                continue;
            std::from_chars(line.data() + PREFIX.size(), line.data() + line.size(), code);
            const ControlHandler handler = control_handler.load();
            // The handler runs on this thread, so no further control is read until it returns.
            const std::uint32_t answer = handler ? handler(code) : scm::ERROR_CALL_NOT_IMPLEMENTED;
            write_line("ANSWER " + std::to_string(answer) + "\n");
        }
    }
}

bool register_service_ctrl_handler(std::string_view, ControlHandler handler)
{
    if (channel_fd < 0)
        return false;
    control_handler.store(handler);
    return true;
}

bool set_service_status(const ServiceStatus& status)
{
    if (channel_fd < 0)
        return false;
    return write_line("STATUS " + std::to_string(status.current_state) + " " + std::to_string(status.controls_accepted)
                      + " " + std::to_string(status.win32_exit_code) + " " + std::to_string(status.service_exit_code)
                      + "\n");
}

} // namespace tovra::helper
