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
//   TOVRA_FAKE_CORE_CONNECT_DELAY_MS  milliseconds it waits before it starts
//                            to connect, as a core slow to come up
//   TOVRA_FAKE_CORE_RECORD   a file; every request is appended as one line
//   TOVRA_FAKE_CORE_RECORD_ANSWERS  when set, the record also gets the line
//                            {"answered": method} as each answer leaves, so
//                            a test sees what arrived before an answer
//   TOVRA_FAKE_CORE_EVENTS   when set, pushes a log, a delay and a request
//                            event right after connecting
//   TOVRA_FAKE_CORE_VALIDATE the answer to "validateConfig" and
//                            "validateConfigFromData"; unset, the core judges
//                            the document: "" (accepted) for a YAML mapping
//                            that names proxies or proxy providers, else
//                            its reason
//   TOVRA_FAKE_CORE_SETUP    the answer to "setupConfig" (unset: "", accepted)
//   TOVRA_FAKE_CORE_ANSWERS  a JSON object: method -> the "data" of its answer,
//                            in place of the plausible one (e.g.
//                            {"startListener": false})
//   TOVRA_FAKE_CORE_ANSWERS_FILE  a file holding such an object, for answers
//                            too long for the environment; the variable
//                            above wins for a method both name
//   TOVRA_FAKE_CORE_DELAYS   a JSON object: method -> milliseconds before its
//                            answer; other requests are answered meanwhile
//   TOVRA_FAKE_CORE_TEST_DELAYS  a JSON object: proxy name -> the value of its
//                            "asyncTestDelay" answer (null: none; a text: the
//                            whole answer, which then is no delay record);
//                            other proxies measure 42
//   TOVRA_FAKE_CORE_EMPTY_PROXIES  the first N "getProxies" answers hold no
//                            proxies and no groups (whatever else is set)
//   TOVRA_FAKE_CORE_CUE      a file the core watches while connected: every
//                            line appended to it is one JSON object, either
//                            {"event": type, "data": payload} (pushed as an
//                            event), {"signal": n} (the core raises it) or
//                            {"reload": n, "ms": m}: the next n "getProxies"
//                            answers hold nothing and each comes m ms late,
//                            as from a core still loading its proxies
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>
#include <yaml-cpp/yaml.h>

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

// The verdict on a configuration document when none is scripted: what a
// core cannot run (no mapping, or nothing to proxy through) is refused with
// its reason.
std::string judge_config(const std::string& text)
{
    try {
        const YAML::Node root = YAML::Load(text);
        if (!root.IsMap())
            return "configuration error: the document is not a mapping";
        if (!root["proxies"] && !root["proxy-providers"])
            return "configuration error: no proxies and no proxy providers";
        return "";
    } catch (const YAML::Exception& e) {
        return std::string("configuration error: ") + e.what();
    }
}

std::string judge_config_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "configuration error: cannot open " + path;
    return judge_config(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

// A JSON object from the environment, empty when unset or unreadable.
Json env_object(const char* name)
{
    const Json value = Json::parse(env(name), nullptr, false);
    return value.is_object() ? value : Json::object();
}

// The answers of the file, each kept as its JSON text. Read unordered (an
// object of many thousand keys reads in n log n, not n squared); the core's
// lists keep their order, the keys of its objects come sorted.
std::map<std::string, std::string> file_answers()
{
    std::map<std::string, std::string> out;
    const std::string path = env("TOVRA_FAKE_CORE_ANSWERS_FILE");
    if (path.empty())
        return out;
    std::ifstream in(path, std::ios::binary);
    const nlohmann::json file = nlohmann::json::parse(in, nullptr, false);
    if (file.is_object())
        for (const auto& [method, data] : file.items())
            out[method] = data.dump();
    return out;
}

struct Script {
    Json answers = env_object("TOVRA_FAKE_CORE_ANSWERS");
    std::map<std::string, std::string> fileAnswers = file_answers();
    Json delays = env_object("TOVRA_FAKE_CORE_DELAYS");
    Json testDelays = env_object("TOVRA_FAKE_CORE_TEST_DELAYS");
    int emptyProxies = std::atoi(env("TOVRA_FAKE_CORE_EMPTY_PROXIES").c_str());
    // Of those, the ones still to answer late, and by how much.
    int lateProxies = 0;
    int lateMs = 0;
};

Json emptyProxiesAnswer() { return Json{{"proxies", Json::object()}, {"all", Json::array()}}; }

// Plausible data for every request the client sends.
Json answer(const std::string& method, const Json& data, bool& initialised, Script& script)
{
    if (method == "getProxies" && script.emptyProxies > 0) {
        --script.emptyProxies;
        return emptyProxiesAnswer();
    }
    if (script.answers.contains(method))
        return script.answers[method];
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
        const std::string name = p.value("proxy-name", "");
        Json value = 42;
        if (script.testDelays.contains(name)) {
            if (script.testDelays[name].is_string())
                return script.testDelays[name];
            value = script.testDelays[name];
        }
        return Json{{"name", name}, {"url", p.value("test-url", "")}, {"value", value}}.dump();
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
    if (method == "validateConfig" || method == "validateConfigFromData") {
        if (std::getenv("TOVRA_FAKE_CORE_VALIDATE"))
            return env("TOVRA_FAKE_CORE_VALIDATE");
        const std::string given = data.is_string() ? data.get<std::string>() : "";
        return method == "validateConfig" ? judge_config_file(given) : judge_config(given);
    }
    if (method == "setupConfig")
        return env("TOVRA_FAKE_CORE_SETUP");
    return ""; // updateConfig, changeProxy...: accepted
}

// The lines appended to the cue file since the last look.
class Cue {
public:
    explicit Cue(std::string path) : path_(std::move(path)) {}
    std::vector<std::string> lines()
    {
        std::vector<std::string> out;
        if (path_.empty())
            return out;
        std::ifstream in(path_, std::ios::binary);
        if (!in)
            return out;
        in.seekg(static_cast<std::streamoff>(read_));
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            out.push_back(text.substr(start, end - start));
        read_ += start; // a line still being written is read once it is whole
        return out;
    }

private:
    std::string path_;
    std::size_t read_ = 0;
};

struct DueReply {
    std::chrono::steady_clock::time_point due;
    std::string message;
    std::string method;
};

int serve(const char* arg, const std::string& scenario)
{
    write_err(unescape(env("TOVRA_FAKE_CORE_STDERR")));
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(env("TOVRA_FAKE_CORE_CONNECT_DELAY_MS").c_str())));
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
    const bool recordAnswers = !env("TOVRA_FAKE_CORE_RECORD_ANSWERS").empty();
    const auto note = [&record](const std::string& line) {
        if (record.empty())
            return;
        if (FILE* f = std::fopen(record.c_str(), "a")) {
            std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
    };
    const auto reply = [&](const std::string& method, const std::string& message) {
        tovra::platform::quorWriteMessage(fd, message);
        if (recordAnswers)
            note(Json{{"answered", method}}.dump());
    };
    const std::string exit_on = env("TOVRA_FAKE_CORE_EXIT_ON");
    const int delay_ms = std::atoi(env("TOVRA_FAKE_CORE_DELAY_MS").c_str());
    Script script;
    Cue cue(env("TOVRA_FAKE_CORE_CUE"));
    std::vector<DueReply> later;
    bool initialised = false;
    tovra::platform::QuorFrameReader reader;
    char buffer[65536];
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        for (auto it = later.begin(); it != later.end();) {
            if (it->due > now) {
                ++it;
                continue;
            }
            reply(it->method, it->message);
            it = later.erase(it);
        }
        for (const std::string& line : cue.lines()) {
            const Json cued = Json::parse(line, nullptr, false);
            if (!cued.is_object())
                continue;
            if (cued.contains("signal")) {
                ::raise(cued["signal"].get<int>());
            } else if (cued.contains("reload")) {
                script.emptyProxies = script.lateProxies = cued.value("reload", 0);
                script.lateMs = cued.value("ms", 0);
            } else {
                send_event(fd, cued.value("event", ""), cued.value("data", Json()));
            }
        }
        pollfd watch{fd, POLLIN, 0};
        if (::poll(&watch, 1, 20) <= 0)
            continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return 0;
        reader.feed(buffer, static_cast<std::size_t>(n));
        std::string text;
        std::string error;
        while (reader.next(text, error)) {
            note(text);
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
            std::string answerText;
            const auto filed = script.fileAnswers.find(method);
            const bool emptied = method == "getProxies" && script.emptyProxies > 0;
            if (scenario != "wrong" && !emptied && !script.answers.contains(method)
                && filed != script.fileAnswers.end()) {
                // Sent as the file holds it: no tree of a long answer is built.
                answerText = R"({"method":)" + Json(method).dump() + R"(,"data":)" + filed->second + R"(,"id":)"
                        + Json(request.value("id", "")).dump() + R"(,"code":0})";
            } else {
                Json data = scenario == "wrong" ? Json::array({1, 2})
                                                : answer(method, request.value("data", Json()), initialised, script);
                answerText = Json{{"method", method}, {"data", data}, {"id", request.value("id", "")}, {"code", 0}}.dump();
            }
            if (emptied && script.lateProxies > 0) {
                --script.lateProxies;
                later.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(script.lateMs),
                                 std::move(answerText), method});
            } else if (script.delays.contains(method) && script.delays[method].is_number_integer()) {
                const auto wait = std::chrono::milliseconds(script.delays[method].get<int>());
                later.push_back({std::chrono::steady_clock::now() + wait, std::move(answerText), method});
            } else {
                reply(method, answerText);
            }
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
