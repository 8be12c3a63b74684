/*
 * Runs a service under a detached supervisor process and passes controls to it. start_supervised()
 * forks twice; the grandchild becomes a Supervisor, which opens the control socket, starts the
 * binary and polls until the service ends. The first status or failure goes back to the starter
 * over a one-shot pipe. send_control() reaches the supervisor from another process through the
 * control socket, so the two sides share no memory, only sockets and the files of ScmStore.
 */
#include "wintools/service_supervisor.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>

#include "wintools/scm_channel.h"

namespace tovra::platform {
namespace {

// How long forward() waits for the service. send_control() waits five seconds longer, so the
// supervisor's own error code can arrive before the client gives up.
constexpr int ANSWER_TIMEOUT_MS = 30000;

bool write_all(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error return; SIGPIPE would by default end the
        // supervisor.
        const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Pipes cannot take send(); fall back to write.
            if (n < 0 && errno == ENOTSOCK) {
                const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
                if (w > 0) {
                    done += static_cast<std::size_t>(w);
                    continue;
                }
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads one "\n"-ended line within the time limit; empty on end or time-out.
std::optional<std::string> read_line(int fd, std::string& pending, int timeout_ms)
{
    // One read may bring several lines; the rest stays in pending, so a descriptor must be read
    // with the same string each time. "STATUS 2 0 0 0\nSTATUS 4 1 0 0\n" gives the first line now
    // and the second on the next call without polling. The time limit starts anew with each wait.
    for (;;) {
        const auto end = pending.find('\n');
        if (end != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            return line;
        }
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, timeout_ms);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return std::nullopt;
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        pending.append(buffer, static_cast<std::size_t>(n));
    }
}

// The caller owns and closes the descriptor; -1 means that no supervisor could be reached.
int connect_control(const ScmStore& store)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, store.control_path().c_str(), sizeof address.sun_path - 1);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// The supervisor: owns the service process and its channel, records every
// status report, forwards controls from `sc`, and records the exit. It never
// touches the service's children, which outlive the service as they would
// under the real manager.
class Supervisor {
public:
    Supervisor(const ScmStore& store, std::string name, ServiceConfig config, int ready_fd)
        : store_(store), name_(std::move(name)), config_(std::move(config)), ready_fd_(ready_fd)
    {}

    [[noreturn]] void run()
    {
        if (!launch())
            finish(127);
        for (;;) {
            pollfd fds[3] = {{channel_, POLLIN, 0}, {listener_, POLLIN, 0}, {pidfd_, POLLIN, 0}};
            // Without a pidfd the third entry is left out, and the service's end shows only as the
            // channel closing.
            if (::poll(fds, pidfd_ >= 0 ? 3 : 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            // Tests for any event, because a hang-up can come without POLLIN.
            if (fds[0].revents) {
                if (!pump_channel())
                    break;
            }
            if (fds[1].revents & POLLIN)
                serve_client();
            // The service's children can inherit its channel end and keep the channel open after
            // it exits; the pidfd reports the exit regardless.
            if (pidfd_ >= 0 && fds[2].revents)
                break;
        }
        int status = 0;
        while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
        // An end by signal becomes 128 plus its number, so SIGKILL (9) is recorded as 137.
        finish(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }

private:
    // The control socket listens before the service is forked, so clients can connect by the time
    // the first status is out. A leftover socket file is unlinked first, since bind fails on an
    // existing path.
    bool launch()
    {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, store_.control_path().c_str(), sizeof address.sun_path - 1);
        ::unlink(store_.control_path().c_str());
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(listener_, 16) != 0)
            return false;
        if (::access(config_.bin_path.c_str(), X_OK) != 0) {
            // Goes out ahead of the "FAIL 1053" in finish(), which then finds the pipe closed, so
            // the starter gets code 2.
            notify("FAIL 2");
            return false;
        }
        int pair[2];
        // Both ends close on exec, and the child lifts that for its own end only. The service thus
        // never holds the manager's end and can notice when the supervisor is gone.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            return false;
        // Recorded as start pending before the fork; the process id follows in a second write once
        // it is known.
        state_ = ServiceState{2, 0, 0, 0, 0, std::nullopt};
        store_.write_state(state_);
        child_ = ::fork();
        if (child_ == 0) {
            ::fcntl(pair[1], F_SETFD, 0);
            ::setenv(scm::CHANNEL_ENV, std::to_string(pair[1]).c_str(), 1);
            const int err = ::open(store_.stderr_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (err >= 0)
                ::dup2(err, STDERR_FILENO);
            // execv wants writable argument strings, hence the copy. The whole bin_path is the
            // program's path and is not split into arguments.
            std::string path = config_.bin_path;
            char* argv[] = {path.data(), nullptr};
            ::execv(path.c_str(), argv);
            ::_exit(127);
        }
        ::close(pair[1]);
        // The parent has just closed the service's end; if it kept it, the channel would never
        // report its end.
        channel_ = pair[0];
        if (child_ < 0)
            return false;
        pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, child_, 0));
        state_.pid = child_;
        store_.write_state(state_);
        return true;
    }

    // Only the first message reaches the starter: the pipe is closed after it, and later calls
    // return at once.
    void notify(const std::string& message)
    {
        if (ready_fd_ < 0)
            return;
        write_all(ready_fd_, message + "\n");
        ::close(ready_fd_);
        ready_fd_ = -1;
    }

    void handle_line(const std::string& line)
    {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "STATUS") {
            // "STATUS 4 1 0 0" means running, accepts stop, both exit codes 0. Any first status
            // releases the starter, even start pending.
            words >> state_.state >> state_.controls >> state_.win32_exit >> state_.service_exit;
            store_.write_state(state_);
            notify("OK");
        } else if (kind == "ANSWER") {
            unsigned code = 0;
            words >> code;
            // Ends the wait in forward().
            answer_ = code;
        }
    }

    // Handles the lines that are ready; false when the channel has ended.
    bool pump_channel()
    {
        // A time limit of 0 takes what is there without blocking the main loop.
        while (auto line = read_line(channel_, channel_pending_, 0))
            handle_line(*line);
        return channel_open();
    }

    bool channel_open()
    {
        // Meaningful only right after a drain: a live channel then has nothing to report and poll
        // gives 0, while a closed one gives a hang-up.
        pollfd p{channel_, POLLIN, 0};
        return ::poll(&p, 1, 0) == 0;
    }

    void serve_client()
    {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        std::string pending;
        // The main loop stands still meanwhile, so the limit keeps a silent client from holding it
        // up for good.
        const auto line = read_line(client, pending, 5000);
        unsigned control = 0;
        if (line && std::sscanf(line->c_str(), "CONTROL %u", &control) == 1)
            write_all(client, "ANSWER " + std::to_string(forward(control)) + "\n");
        ::close(client);
    }

    // Gives the handler's answer or a Windows error code. With controls at 0 a stop is refused
    // with 1052; interrogate and the codes 128 to 255 need no accept bit.
    unsigned forward(unsigned control)
    {
        if (state_.state == scm::SERVICE_STOPPED)
            return 1062;
        const bool user_code = control >= 128 && control <= 255;
        const bool accepted = (control == scm::SERVICE_CONTROL_STOP && (state_.controls & scm::SERVICE_ACCEPT_STOP))
                              || control == scm::SERVICE_CONTROL_INTERROGATE || user_code;
        if (!accepted)
            return 1052;
        // An answer left from an earlier control would end the loop below at once.
        answer_.reset();
        if (!write_all(channel_, "CONTROL " + std::to_string(control) + "\n"))
            return 1053;
        while (!answer_) {
            const auto line = read_line(channel_, channel_pending_, ANSWER_TIMEOUT_MS);
            if (!line) // ended or silent: a stop that ended the service succeeded
                return state_.state == scm::SERVICE_STOPPED ? 0 : 1053;
            // Status lines may come before the answer: "STATUS 3 0 0 0" is recorded, the loop goes
            // on, and "ANSWER 0" ends it.
            handle_line(*line);
        }
        return *answer_;
    }

    [[noreturn]] void finish(int exit_code)
    {
        // Take in what the service reported before it ended.
        if (channel_ >= 0)
            pump_channel();
        // A service that reported its own stop keeps its exit codes; one that ended without doing
        // so gets 1067.
        if (state_.state != scm::SERVICE_STOPPED) {
            state_.state = scm::SERVICE_STOPPED;
            state_.controls = 0;
            state_.win32_exit = 1067;
        }
        state_.process_exit = exit_code;
        store_.write_state(state_);
        // Takes effect only if no status ever came. The status file is written before this, so the
        // starter finds the final record.
        notify("FAIL 1053");
        ::unlink(store_.control_path().c_str());
        // No configuration means the service was deleted while it ran, so its folder goes now.
        if (!store_.read_config())
            store_.remove_folder();
        ::_exit(0);
    }

    const ScmStore& store_;
    std::string name_;
    ServiceConfig config_;
    int ready_fd_;
    int listener_ = -1;
    int channel_ = -1;
    int pidfd_ = -1;
    pid_t child_ = -1;
    // Shared by pump_channel() and forward(), so that neither loses bytes the other has read.
    std::string channel_pending_;
    std::optional<unsigned> answer_;
    ServiceState state_;
};

} // namespace

unsigned start_supervised(const ScmStore& store, const std::string& name, const ServiceConfig& config)
{
    int ready[2];
    // Close-on-exec keeps the write end out of the service; otherwise the starter would not see
    // end of file if the supervisor died.
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return 1053;
    const pid_t first = ::fork();
    if (first == 0) {
        ::setsid();
        // The second fork leaves a process that is not a session leader and so cannot gain a
        // controlling terminal.
        if (::fork() != 0)
            ::_exit(0);
        // The supervisor holds none of the caller's descriptors, so whoever
        // reads `sc`'s output is not kept waiting for the service's life.
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3; ++fd)
            ::dup2(null, fd);
        // Keeps only the pipe's write end above the standard three: with ready[1] at 6, it closes
        // 3 to 5 and then 7 upwards.
        const int low = ready[1] < 3 ? 3 : ready[1];
        if (low > 3)
            ::close_range(3, static_cast<unsigned>(low - 1), 0);
        ::close_range(static_cast<unsigned>(low + 1), ~0U, 0);
        Supervisor(store, name, config, ready[1]).run();
    }
    ::close(ready[1]);
    if (first > 0)
        while (::waitpid(first, nullptr, 0) < 0 && errno == EINTR) {
        }
    std::string pending;
    // If the fork failed or the supervisor died, no write end is left, so this returns at once and
    // the code stays 1053.
    const auto line = read_line(ready[0], pending, 35000);
    ::close(ready[0]);
    if (line && *line == "OK")
        return 0;
    unsigned code = 1053;
    if (line)
        std::sscanf(line->c_str(), "FAIL %u", &code);
    return code;
}

unsigned send_control(const ScmStore& store, unsigned control)
{
    const int fd = connect_control(store);
    if (fd < 0)
        return 1062;
    write_all(fd, "CONTROL " + std::to_string(control) + "\n");
    std::string pending;
    const auto line = read_line(fd, pending, ANSWER_TIMEOUT_MS + 5000);
    ::close(fd);
    unsigned answer = 1053;
    if (line)
        std::sscanf(line->c_str(), "ANSWER %u", &answer);
    return answer;
}

} // namespace tovra::platform
