/*
 * Starts, stops and watches the core, one child process at a time. verify_core hashes the file and
 * hands out its open descriptor; restart_core takes that object, stops the old core and starts the
 * new one from the same descriptor. slot_mutex_ guards pid_, where 0 means no core, and the
 * methods ending in _locked expect it to be held. A detached thread per core carries its error
 * output to the log ring.
 */
#include "linux/core_process.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <thread>

#include "hub/core_output.h"
#include "hub/helper_protocol.h"

extern char** environ;

namespace tovra::helper {
namespace {

// stop_locked holds slot_mutex_ through this wait, so a stubborn core can delay callers of
// restart_core and poll_core by about as much.
constexpr auto STOP_GRACE = std::chrono::seconds(5);
constexpr std::size_t READ_CHUNK = 4096;
constexpr std::size_t PIPE_BUFFER = 8192;

// Owns the descriptor that was hashed, so replacing the file at the path afterwards does not
// change what is started. Copying is barred because two owners would close it twice.
class OpenCore final : public VerifiedCore {
public:
    explicit OpenCore(int fd) : fd_(fd) {}
    ~OpenCore() override { ::close(fd_); }
    OpenCore(const OpenCore&) = delete;
    OpenCore& operator=(const OpenCore&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// pread with its own offset leaves the descriptor's file position alone. hex is written only on
// success, as 64 lowercase digits, so the expected digest must be lowercase to match.
bool sha256_hex_of(int fd, std::string& hex)
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (!ctx)
        return false;
    bool ok = EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1;
    unsigned char buffer[READ_CHUNK];
    off_t offset = 0;
    while (ok) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        offset += n;
        ok = EVP_DigestUpdate(ctx, buffer, static_cast<std::size_t>(n)) == 1;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    ok = ok && EVP_DigestFinal_ex(ctx, digest, &length) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok)
        return false;
    static constexpr char HEX[] = "0123456789abcdef";
    hex.clear();
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(HEX[digest[i] >> 4]);
        hex.push_back(HEX[digest[i] & 0xF]);
    }
    return true;
}

// Copies the core's error output into the log ring until the stream ends; a
// thread of its own per core, so a slow reader never blocks the requests.
void pump_core_stderr(int fd, LogRing& logs)
{
    CoreOutputLines lines([&logs](std::string_view line) { logs.push_log(line); });
    char buffer[PIPE_BUFFER];
    for (;;) {
        // The stream ends only when every holder of the write end has closed it, including any
        // children of the core that inherited it.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        lines.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    lines.finish();
    ::close(fd);
}

// Closes every descriptor from `from` on except the ones kept; only
// async-signal-safe calls, as it runs between fork and exec.
void close_from(int from, int keep_a, int keep_b)
{
    // Sorted so that one pass can close the gaps. With from 3 and kept descriptors 7 and 5 it
    // closes 3 to 4, then 6, then everything from 8 up.
    int keep[2] = {keep_a < keep_b ? keep_a : keep_b, keep_a < keep_b ? keep_b : keep_a};
    int low = from;
    for (int k : keep) {
        if (k >= low) {
            if (k > low)
                ::close_range(static_cast<unsigned>(low), static_cast<unsigned>(k - 1), 0);
            low = k + 1;
        }
    }
    ::close_range(static_cast<unsigned>(low), ~0U, 0);
}

} // namespace

std::string os_error_text(int error)
{
    char buffer[256];
    const char* message = ::strerror_r(error, buffer, sizeof buffer);
    return std::string(message) + " (os error " + std::to_string(error) + ")";
}

LinuxCoreControl::LinuxCoreControl(std::string core_path, std::string expected_digest, LogRing& logs,
                                   LastErrorSlot& last_error)
    : core_path_(std::move(core_path)), expected_digest_(std::move(expected_digest)), logs_(logs),
      last_error_(last_error)
{}

std::string LinuxCoreControl::own_core_path()
{
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return {};
    std::string dir(exe, static_cast<std::size_t>(n));
    // For a helper directly under the root this leaves an empty string, resolved as / below.
    dir.resize(dir.rfind('/') == std::string::npos ? 0 : dir.rfind('/'));
    char canonical[PATH_MAX];
    if (!::realpath(dir.empty() ? "/" : dir.c_str(), canonical))
        return {};
    std::string path = canonical;
    if (path != "/")
        path.push_back('/');
    return path + std::string(CORE_FILE_NAME);
}

std::unique_ptr<VerifiedCore> LinuxCoreControl::verify_core(std::string_view path)
{
    // Compares the text as given, so another spelling of the same path is refused. An empty
    // core_path_ refuses everything.
    if (core_path_.empty() || path != core_path_)
        return nullptr;
    const int fd = ::open(core_path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    auto core = std::make_unique<OpenCore>(fd);
    struct stat st {};
    std::string hex;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !sha256_hex_of(fd, hex) || hex != expected_digest_)
        return nullptr;
    return core;
}

std::optional<std::string> LinuxCoreControl::restart_core(VerifiedCore& core, std::string_view arg)
{
    std::lock_guard lock(slot_mutex_);
    stop_locked();
    // The old core is gone by now, so a failed start leaves none running. The cast relies on core
    // having come from verify_core.
    auto failure = spawn_locked(static_cast<OpenCore&>(core).fd(), arg);
    if (failure) {
        last_error_.set_last_error("core start failed");
        logs_.push_log(*failure);
    }
    return failure;
}

std::optional<std::string> LinuxCoreControl::spawn_locked(int exe_fd, std::string_view arg)
{
    int err_pipe[2];
    if (::pipe2(err_pipe, O_CLOEXEC) != 0)
        return os_error_text(errno);
    // This second pipe tells whether exec worked: success closes its write end through O_CLOEXEC
    // and the parent reads end of file, while failure sends errno through it.
    int status_pipe[2];
    if (::pipe2(status_pipe, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(err_pipe[0]);
        ::close(err_pipe[1]);
        return os_error_text(error);
    }
    // Built before the fork, because the child of a threaded process must not allocate memory
    // before exec.
    std::string arg0 = core_path_;
    std::string arg1(arg);
    char* argv[] = {arg0.data(), arg1.data(), nullptr};

    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child: standard input and output stay the helper's, standard
        // error goes to the pipe, SIGPIPE is ignored so the helper's end of
        // the pipe cannot kill the core, and nothing else is inherited.
        sigset_t none;
        // A signal mask survives exec; a blocked SIGTERM would keep the core from reacting to
        // stop_locked.
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_IGN);
        if (::dup2(err_pipe[1], STDERR_FILENO) < 0)
            ::_exit(127);
        // Both kept descriptors are close-on-exec and vanish once exec succeeds.
        close_from(3, exe_fd, status_pipe[1]);
        ::fexecve(exe_fd, argv, environ);
        const int error = errno;
        [[maybe_unused]] auto written = ::write(status_pipe[1], &error, sizeof error);
        ::_exit(127);
    }
    // Saved before the closes can change errno. The parent must drop its write ends, or the read
    // below would wait on after a successful exec.
    const int fork_error = errno;
    ::close(err_pipe[1]);
    ::close(status_pipe[1]);
    if (pid < 0) {
        ::close(err_pipe[0]);
        ::close(status_pipe[0]);
        return os_error_text(fork_error);
    }
    int exec_error = 0;
    ssize_t n;
    do {
        n = ::read(status_pipe[0], &exec_error, sizeof exec_error);
    } while (n < 0 && errno == EINTR);
    ::close(status_pipe[0]);
    if (n > 0) {
        ::close(err_pipe[0]);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return os_error_text(exec_error);
    }

    last_error_.clear_last_error();
    pid_ = pid;
    try {
        // The thread now owns the read end and uses logs_ by reference, so the ring must outlive
        // it.
        std::thread(pump_core_stderr, err_pipe[0], std::ref(logs_)).detach();
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "Error: cannot start the core output reader: %s\n", error.what());
        std::_Exit(1);
    }
    return std::nullopt;
}

void LinuxCoreControl::stop_core()
{
    std::lock_guard lock(slot_mutex_);
    stop_locked();
}

void LinuxCoreControl::stop_locked()
{
    if (pid_ == 0)
        return;
    const pid_t pid = pid_;
    // Cleared first so that every way out leaves the slot empty.
    pid_ = 0;
    ::kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + STOP_GRACE;
    for (;;) {
        // Gives 0 while the core still runs. An error other than EINTR, such as ECHILD, means
        // there is no child left to wait for.
        const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR))
            return;
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

std::optional<std::uint32_t> LinuxCoreControl::poll_core()
{
    std::lock_guard lock(slot_mutex_);
    if (pid_ == 0)
        return std::nullopt;
    const pid_t r = ::waitpid(pid_, nullptr, WNOHANG);
    if (r == pid_) {
        // Once reaped, the pid may be reused by the system, so a later stop must not signal it.
        pid_ = 0;
        return std::nullopt;
    }
    if (r < 0) {
        const int error = errno;
        last_error_.set_last_error("core status read failed");
        logs_.push_log(os_error_text(error));
    }
    return static_cast<std::uint32_t>(pid_);
}

} // namespace tovra::helper
