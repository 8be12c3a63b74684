// The stand-in proxy core. Started as the real core is, with the pipe name as
// its one argument; what it does is chosen by TOVRA_FAKE_CORE_SCENARIO:
//   (unset)      try to connect to the pipe's socket for 30 s, then exit
//   stay         keep running until ended
//   exit         exit at once (code from TOVRA_FAKE_CORE_EXIT_CODE, default 0)
//   stderr       write TOVRA_FAKE_CORE_STDERR to standard error, then exit;
//                "\r", "\n", "\\" and "\xHH" in it are unescaped
//   stderr-stay  the same, then keep running
//   flood        write TOVRA_FAKE_CORE_LINES lines (default 10000) to
//                standard error, then exit
//   report       write "arg <argument>", "sigpipe ignored|default" and one
//                "fd <n> <target>" line per open descriptor, then keep running
//                (Linux only)
// The same source builds the Windows stand-in, where the default scenario
// waits for the named pipe itself. A service's children do not see the
// environment of whoever started the service, so there the variables above
// may also come from "tovraCore.env" beside the executable (NAME=VALUE lines).
#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

namespace {

std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string unescape(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out.push_back(text[i]);
            continue;
        }
        const char c = text[++i];
        if (c == 'r') {
            out.push_back('\r');
        } else if (c == 'n') {
            out.push_back('\n');
        } else if (c == 'x' && i + 2 < text.size() + 1) {
            out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

#if defined(_WIN32)

void write_err(std::string_view bytes)
{
    const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    while (!bytes.empty()) {
        DWORD n = 0;
        if (!::WriteFile(err, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) || n == 0)
            return;
        bytes.remove_prefix(n);
    }
}

[[noreturn]] void stay()
{
    for (;;)
        ::Sleep(INFINITE);
}

void load_env_file()
{
    char exe[MAX_PATH];
    const DWORD n = ::GetModuleFileNameA(nullptr, exe, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return;
    std::string path(exe, n);
    path.resize(path.find_last_of('.'));
    path += ".env";
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return;
    char line[4096];
    while (std::fgets(line, sizeof line, file)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        const std::size_t eq = text.find('=');
        if (eq != std::string::npos && text.rfind("TOVRA_FAKE_CORE_", 0) == 0)
            ::_putenv_s(text.substr(0, eq).c_str(), text.substr(eq + 1).c_str());
    }
    std::fclose(file);
}

// The client serves the pipe; a core that waits for it opens it.
int wait_for_client(const char* arg)
{
    const std::string pipe = arg ? arg : "";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        const HANDLE h = ::CreateFileA(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            char buffer[4096];
            DWORD n = 0;
            while (::ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) {
            }
            ::CloseHandle(h);
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return 1;
}

#else

void write_err(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(STDERR_FILENO, bytes.data(), bytes.size());
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

[[noreturn]] void stay()
{
    for (;;)
        ::pause();
}

void report(const char* arg)
{
    std::string out = "arg " + std::string(arg ? arg : "") + "\n";
    struct sigaction action {};
    ::sigaction(SIGPIPE, nullptr, &action);
    out += action.sa_handler == SIG_IGN ? "sigpipe ignored\n" : "sigpipe default\n";
    DIR* dir = ::opendir("/proc/self/fd");
    const int own = dir ? ::dirfd(dir) : -1;
    while (dir) {
        const dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own)
            continue;
        char target[512] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        out += std::string("fd ") + entry->d_name + " " + (n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "?") + "\n";
    }
    if (dir)
        ::closedir(dir);
    write_err(out);
}

// Where the bridge serves the pipe on Linux; the core link gives the real
// mapping, this is enough for a core that waits for its client.
std::string socket_path(std::string_view pipe)
{
    const std::size_t slash = pipe.rfind('\\');
    const std::string name(slash == std::string_view::npos ? pipe : pipe.substr(slash + 1));
    std::string dir = env("XDG_RUNTIME_DIR");
    if (dir.empty())
        dir = "/tmp";
    return dir + "/tovra/" + name;
}

int wait_for_client(const char* arg)
{
    const std::string path = socket_path(arg ? arg : "");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            char buffer[4096];
            while (::read(fd, buffer, sizeof buffer) > 0) {
            }
            ::close(fd);
            return 0;
        }
        if (fd >= 0)
            ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return 1;
}

#endif

}  // namespace

int main(int argc, char** argv)
{
    const char* arg = argc > 1 ? argv[1] : nullptr;
#if defined(_WIN32)
    load_env_file();
#endif
    const std::string scenario = env("TOVRA_FAKE_CORE_SCENARIO");
    if (scenario == "stay")
        stay();
    if (scenario == "exit") {
        const std::string code = env("TOVRA_FAKE_CORE_EXIT_CODE");
        return code.empty() ? 0 : std::atoi(code.c_str());
    }
    if (scenario == "stderr" || scenario == "stderr-stay") {
        write_err(unescape(env("TOVRA_FAKE_CORE_STDERR")));
        if (scenario == "stderr-stay")
            stay();
        return 0;
    }
    if (scenario == "flood") {
        const std::string count = env("TOVRA_FAKE_CORE_LINES");
        const int lines = count.empty() ? 10000 : std::atoi(count.c_str());
        for (int i = 0; i < lines; ++i)
            write_err("line " + std::to_string(i) + "\n");
        return 0;
    }
#if !defined(_WIN32)
    if (scenario == "report") {
        report(arg);
        stay();
    }
#endif
    return wait_for_client(arg);
}
