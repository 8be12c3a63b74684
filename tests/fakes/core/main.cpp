// The stand-in proxy core. Started as the real core is, with the pipe name as
// its one argument; what it does is chosen by TOVRA_FAKE_CORE_SCENARIO:
//   (unset)      connect to the pipe's socket (trying for 30 s) and answer
//                the client's requests with plausible data; exit when the
//                client goes
//   silent       connect and read, never answer
//   slow         answer each request after TOVRA_FAKE_CORE_DELAY_MS
//   wrong        answer every request with data of the wrong type (a list)
//   crash        answer nothing; exit when the request TOVRA_FAKE_CORE_EXIT_ON
//                arrives
//   stay         keep running until ended
//   exit         exit at once (code from TOVRA_FAKE_CORE_EXIT_CODE, default 0)
//   stderr       write TOVRA_FAKE_CORE_STDERR to standard error, then exit;
//                "\r", "\n", "\\" and "\xHH" in it are unescaped
//   stderr-stay  the same, then keep running
//   flood        write TOVRA_FAKE_CORE_LINES lines (default 10000) to
//                standard error, then exit
//   report       write "arg <argument>", "sigpipe ignored|default" and one
//                "fd <n> <target>" line per open descriptor, then keep running
// While connected it also honours:
//   TOVRA_FAKE_CORE_STDERR   written to standard error before connecting
//   TOVRA_FAKE_CORE_RECORD   a file; every request is appended as one line
//   TOVRA_FAKE_CORE_EVENTS   when set, pushes a log, a delay and a request
//                            event right after connecting
//   TOVRA_FAKE_CORE_VALIDATE the answer to "validateConfig" and
//                            "validateConfigFromData" (unset: "", accepted)
//   TOVRA_FAKE_CORE_SETUP    the answer to "setupConfig" (unset: "", accepted)
#include <dirent.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "fake_core_env.h"
#include "quor_socket.h"

namespace {

using fake_core::env;
using fake_core::unescape;

using Json = nlohmann::ordered_json;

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
        out += std::string("fd ") + entry->d_name + " "
               + (n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "?") + "\n";
    }
    if (dir)
        ::closedir(dir);
    write_err(out);
}

int connect_to_client(const char* arg)
{
    std::string error;
    const std::string path = tovra::platform::quorSocketPath(arg ? arg : "", &error);
    if (path.empty())
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return fd;
        if (fd >= 0)
            ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

void send_message(int fd, const Json& message) { tovra::platform::quorWriteMessage(fd, message.dump()); }

void send_event(int fd, const std::string& type, const Json& data)
{
    send_message(fd, Json{{"method", "message"}, {"data", Json{{"type", type}, {"data", data}}}, {"id", ""}});
}

Json proxies_answer()
{
    Json proxies = Json::object();
    proxies["DIRECT"] = {{"name", "DIRECT"}, {"type", "Direct"}};
    proxies["node-a"] = {{"name", "node-a"}, {"type", "Shadowsocks"}};
    proxies["node-b"] = {{"name", "node-b"}, {"type", "Trojan"}};
    proxies["auto"] = {{"name", "auto"}, {"type", "URLTest"}, {"now", "node-a"}, {"all", {"node-a", "node-b"}}};
    proxies["Proxy"] = {
        {"name", "Proxy"}, {"type", "Selector"}, {"now", "auto"}, {"all", {"auto", "node-a", "node-b", "DIRECT"}}};
    proxies["GLOBAL"] = {{"name", "GLOBAL"}, {"type", "Selector"}, {"now", "Proxy"}, {"all", {"Proxy", "DIRECT"}}};
    return {{"proxies", proxies}, {"all", {"GLOBAL", "Proxy", "auto", "node-a", "node-b", "DIRECT"}}};
}

Json provider(const std::string& name)
{
    return {{"name", name}, {"type", "Proxy"},        {"path", "providers/" + name + ".yaml"},
            {"count", 2},   {"vehicle-type", "HTTP"}, {"update-at", "2026-01-01T00:00:00Z"}};
}

// Plausible data for every request the client sends.
Json answer(const std::string& method, const Json& data, bool& initialised)
{
    auto params = [&] { return data.is_string() ? Json::parse(data.get<std::string>(), nullptr, false) : Json(); };
    if (method == "initClash") {
        initialised = true;
        return true;
    }
    if (method == "getIsInit")
        return initialised;
    if (method == "getProxies")
        return proxies_answer();
    if (method == "getConfig" || method == "getConfigFromData")
        return Json{{"mixed-port", 7890}, {"mode", "rule"}, {"rule", {"MATCH,DIRECT"}}};
    if (method == "asyncTestDelay") {
        const Json p = params();
        return Json{{"name", p.value("proxy-name", "")}, {"url", p.value("test-url", "")}, {"value", 42}}.dump();
    }
    if (method == "getTraffic" || method == "getTotalTraffic")
        return Json{{"up", 100}, {"down", 200}}.dump();
    if (method == "getExternalProviders")
        return Json::array({provider("sub")}).dump();
    if (method == "getExternalProvider")
        return provider(data.is_string() ? data.get<std::string>() : "").dump();
    if (method == "getMemory")
        return "1048576";
    if (method == "startListener" || method == "stopListener" || method == "resetConnections"
        || method == "closeConnections" || method == "forceGc")
        return true;
    if (method == "validateConfig" || method == "validateConfigFromData")
        return env("TOVRA_FAKE_CORE_VALIDATE");
    if (method == "setupConfig")
        return env("TOVRA_FAKE_CORE_SETUP");
    return ""; // updateConfig, changeProxy...: accepted
}

int serve(const char* arg, const std::string& scenario)
{
    write_err(unescape(env("TOVRA_FAKE_CORE_STDERR")));
    const int fd = connect_to_client(arg);
    if (fd < 0)
        return 1;
    if (!env("TOVRA_FAKE_CORE_EVENTS").empty()) {
        send_event(fd, "log", Json{{"LogLevel", "info"}, {"Payload", "core started"}});
        send_event(fd, "delay",
                   Json{{"name", "node-a"}, {"url", "https://www.gstatic.com/generate_204"}, {"value", 42}});
        send_event(fd, "request",
                   Json{{"id", "c1"},
                        {"upload", 1},
                        {"download", 2},
                        {"start", "2026-01-01T00:00:00Z"},
                        {"chains", {"DIRECT"}},
                        {"rule", "MATCH"},
                        {"rulePayload", ""},
                        {"metadata", {{"network", "tcp"}, {"host", "example.org"}}}});
    }
    const std::string record = env("TOVRA_FAKE_CORE_RECORD");
    const std::string exit_on = env("TOVRA_FAKE_CORE_EXIT_ON");
    const int delay_ms = std::atoi(env("TOVRA_FAKE_CORE_DELAY_MS").c_str());
    bool initialised = false;
    tovra::platform::QuorFrameReader reader;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return 0;
        reader.feed(buffer, static_cast<std::size_t>(n));
        std::string text;
        std::string error;
        while (reader.next(text, error)) {
            if (!record.empty()) {
                if (FILE* f = std::fopen(record.c_str(), "a")) {
                    std::fprintf(f, "%s\n", text.c_str());
                    std::fclose(f);
                }
            }
            const Json request = Json::parse(text, nullptr, false);
            if (!request.is_object())
                continue;
            const std::string method = request.value("method", "");
            if (scenario == "silent")
                continue;
            if (scenario == "crash") {
                if (method == exit_on)
                    std::_Exit(3);
                continue;
            }
            if (scenario == "slow")
                std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
            Json data =
                scenario == "wrong" ? Json::array({1, 2}) : answer(method, request.value("data", Json()), initialised);
            send_message(fd, Json{{"method", method}, {"data", data}, {"id", request.value("id", "")}, {"code", 0}});
            if (method == "startLog")
                send_event(fd, "log", Json{{"LogLevel", "warning"}, {"Payload", "log stream on"}});
        }
        if (!error.empty())
            return 2;
    }
}

} // namespace

int main(int argc, char** argv)
{
    const char* arg = argc > 1 ? argv[1] : nullptr;
    const std::string scenario = env("TOVRA_FAKE_CORE_SCENARIO");
    if (const auto code = fake_core::runLocalScenario(scenario, write_err, stay))
        return *code;
    if (scenario == "report") {
        report(arg);
        stay();
    }
    return serve(arg, scenario);
}
