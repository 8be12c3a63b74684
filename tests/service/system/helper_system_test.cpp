// Drives the real helper through the stand-in service tools, on loopback.
// The only test that binds 127.0.0.1:47890; its cases run one after another.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tovra_core_digest.h"

namespace {

namespace fs = std::filesystem;

// The digest of the core, generated at build time, is also the token that the helper accepts.
const std::string TOKEN = TOVRA_CORE_SHA256;
const std::string BASE = "http://127.0.0.1:47890";

struct Result {
    int code = -1;
    std::string out;
};

// Runs a command through the shell and gathers its output. The redirection is appended to the
// text, so for several commands joined in one string it would cover just the last.
Result run(const std::string& command)
{
    Result result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    char buffer[4096];
    std::size_t n;
    // Reads to the end before pclose(): a child whose pipe is closed early could be ended by
    // SIGPIPE, and its exit code lost.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.out.append(buffer, n);
    const int status = ::pclose(pipe);
    // A command ended by a signal has no exit code and gives -1.
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Wraps the text in single quotes for the shell. A quote inside closes the string, adds an escaped
// one and opens it again: it's becomes 'it'\''s'.
std::string quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Http {
    int status = 0;
    std::string body;
};

// One request with curl; `options` are further curl arguments.
Http curl(const std::string& options, const std::string& path)
{
    // -w puts a newline and the status after the body, so the last newline is the split, whatever
    // the body holds: "ok\n200" gives "ok" and 200. Without an answer curl writes 000, which
    // becomes status 0 with an empty body.
    const auto r = run("curl -s --max-time 10 -w '\\n%{http_code}' " + options + " " + quote(BASE + path));
    Http http;
    const auto split = r.out.rfind('\n');
    if (split == std::string::npos)
        return http;
    http.body = r.out.substr(0, split);
    http.status = std::atoi(r.out.c_str() + split + 1);
    return http;
}

std::string token_header(const std::string& token = TOKEN)
{
    return "-H " + quote("x-tovra-helper-token: " + token);
}

// The path goes into the JSON as it stands, so it must hold no quotes or backslashes. The default
// pipe name is already escaped: its leading eight backslashes are four in the JSON and two once
// parsed.
std::string start_body(const std::string& path, const std::string& pipe = "\\\\\\\\.\\\\pipe\\\\tovraCore_4711")
{
    return "-H 'content-type: application/json' -d " + quote("{\"path\":\"" + path + "\",\"arg\":\"" + pipe + "\"}");
}

// Windows' exit codes as a Linux exit status carries them (8 bits); the full
// code is in the tool's "FAILED n" line.
constexpr int exit_code(int windows_code)
{
    // 1060 becomes 36 and 1056 becomes 32. Different codes can meet: 1073 and 9009 both give 49,
    // so the number in the output is the surer sign.
    return windows_code & 0xFF;
}

// Tries up to 300 times with 10 ms between, about 3 s plus the time the condition itself takes.
// The condition runs again in each round, so it has to fetch fresh state.
template <typename F>
bool eventually(F condition)
{
    for (int i = 0; i < 300; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool alive(int pid)
{
    // A zombie counts as ended: its parent (the stopped helper) is gone.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pid_text, name, state;
    stat >> pid_text >> name >> state;
    // The stream fails when the process has no /proc entry any more, which also counts as ended.
    // The state is taken as the third word, so the process name must hold no blanks.
    return stat && state != "Z";
}

class HelperSystemTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // mkdtemp() writes the final name into this array, so it cannot be a string literal.
        char name[] = "/tmp/tovra-scm-XXXXXX";
        scm_dir_ = ::mkdtemp(name);
        ::setenv("TOVRA_SCM_DIR", scm_dir_.c_str(), 1);
        // The variable must be set by whoever runs the test, as a string cannot be assigned from
        // null.
        bin_ = std::getenv("TOVRA_BIN_DIR");
    }
    static void TearDownTestSuite() { fs::remove_all(scm_dir_); }

    void TearDown() override
    {
        // Stop comes before delete. The results are ignored, because a case may have installed
        // nothing or have stopped the service itself.
        run(tool("sc") + " stop tovraHelperService");
        run(tool("sc") + " delete tovraHelperService");
        // Only our own cores: other tests may run stand-in cores beside us.
        for (int pid : cores_)
            ::kill(pid, SIGKILL);
        cores_.clear();
        ::unsetenv("TOVRA_FAKE_CORE_SCENARIO");
        ::unsetenv("TOVRA_FAKE_CORE_STDERR");
    }

    static std::string tool(const std::string& name) { return quote(bin_ + "/" + name); }

    // Installs and starts the helper as the client does, through "cmd /c".
    static Result install(const std::string& helper_dir)
    {
        return run(tool("cmd") + " /c sc create tovraHelperService binPath= " + quote("\"" + helper_dir + "/tovraHelperService.exe\"")
                   + " start= auto '&&' sc start tovraHelperService");
    }

    static std::string status_file()
    {
        // The folder bears the service's name in lower case. A file that is not there yet reads as
        // empty, which suits polling.
        std::ifstream in(scm_dir_ + "/tovrahelperservice/status");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static std::string scm_dir_;
    static std::string bin_;
    std::vector<int> cores_;
};

std::string HelperSystemTest::scm_dir_;
std::string HelperSystemTest::bin_;

TEST_F(HelperSystemTest, StartedFromAConsoleItFailsAndListensNowhere)
{
    const auto r = run(tool("tovraHelperService.exe"));
    EXPECT_EQ(r.code, 1);
    // The message has to open the output, with nothing printed before it.
    EXPECT_EQ(r.out.rfind("Error: ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("(os error 1063)"), std::string::npos) << r.out;
    EXPECT_EQ(curl("", "/ping").status, 0);
}

TEST_F(HelperSystemTest, ServesItsRoutesUnderTheServiceManager)
{
    const auto installed = install(bin_);
    ASSERT_EQ(installed.code, 0) << installed.out;
    EXPECT_NE(run(tool("sc") + " query tovraHelperService").out.find("STATE              : 4  RUNNING"), std::string::npos);

    EXPECT_EQ(curl(token_header(), "/ping").body, "ok");
    EXPECT_EQ(curl("--http2-prior-knowledge " + token_header(), "/ping").body, "ok");
    EXPECT_EQ(run("curl -s -g --max-time 5 'http://[::1]:47890/ping'").code, 7);  // refused

    std::string upper = TOKEN;
    for (auto& c : upper)
        c = static_cast<char>(std::toupper(c));
    for (const std::string& options : {std::string(), token_header(upper), token_header(TOKEN.substr(1))}) {
        const auto reply = curl(options, "/ping");
        EXPECT_EQ(reply.status, 401);
        EXPECT_EQ(reply.body, "unauthorized");
    }
    // Asked over HTTP/2 this time, so the full status body is checked on that protocol too.
    const auto status = curl("--http2-prior-knowledge " + token_header(), "/status").body;
    EXPECT_TRUE(std::regex_match(status, std::regex(R"(\{"service":"tovraHelperService","helperVersion":"0\.1\.0","tokenMatched":true,"coreRunning":false,"pid":null,"uptimeMs":\d+,"lastError":null\})")))
        << status;

    EXPECT_EQ(curl(token_header() + " -H 'content-type: text/plain' -d '{}'", "/start").status, 415);
    for (const std::string& options : {std::string("-I"), std::string("-X PUT")}) {
        // HEAD goes to /status and PUT to /stop, two routes that exist, so 405 is about the method
        // and not the path.
        const auto reply = curl(options + " " + token_header(), options == "-I" ? "/status" : "/stop");
        EXPECT_EQ(reply.status, 405) << options;
    }
    EXPECT_EQ(curl("-X PUT " + token_header(), "/stop").body, "HTTP method not allowed");
    const auto empty = curl("-H 'content-type: application/json' -d '{}'", "/start");
    EXPECT_EQ(empty.status, 400);
    EXPECT_EQ(empty.body, "Request body deserialize error: missing field `path` at line 1 column 2");
    EXPECT_EQ(curl(token_header() + " -H 'Host: rebind.example:47890'", "/ping").status, 403);
    // Lies in the suite's folder and is removed along with it.
    const std::string big = scm_dir_ + "/big.json";
    std::ofstream(big) << std::string(70000, ' ');
    EXPECT_EQ(curl(token_header() + " -H 'content-type: application/json' --data-binary @" + quote(big), "/start").status, 413);

    const auto started = curl(token_header() + " " + start_body(bin_ + "/tovraCore.exe"), "/start");
    EXPECT_EQ(started.status, 200);
    EXPECT_EQ(started.body, "");
    std::smatch match;
    const auto running = curl(token_header(), "/status").body;
    ASSERT_TRUE(std::regex_search(running, match, std::regex(R"("coreRunning":true,"pid":(\d+),)"))) << running;
    const int core_pid = std::stoi(match[1]);
    // Noted before any further check, so TearDown() ends this core even when a later step fails.
    cores_.push_back(core_pid);
    // In the CSV form the process id follows the image name, as in "tovraCore.exe","4711". This
    // checks that the id the helper reports is that of the real process.
    EXPECT_NE(run(tool("tasklist") + " /FI 'IMAGENAME eq tovraCore.exe' /FO CSV /NH").out.find("\"tovraCore.exe\",\"" + std::to_string(core_pid) + "\""),
              std::string::npos);

    // Controls: interrogate answers, a user code is not implemented.
    EXPECT_EQ(run(tool("sc") + " interrogate tovraHelperService").code, 0);
    const auto user = run(tool("sc") + " control tovraHelperService 200");
    EXPECT_EQ(user.code, exit_code(120));
    EXPECT_NE(user.out.find("FAILED 120"), std::string::npos);
    EXPECT_EQ(run(tool("sc") + " start tovraHelperService").code, exit_code(1056));

    const auto stopped = run(tool("sc") + " stop tovraHelperService");
    EXPECT_EQ(stopped.code, 0) << stopped.out;
    EXPECT_NE(run(tool("sc") + " query tovraHelperService").out.find("STATE              : 1  STOPPED"), std::string::npos);
    // The exit is recorded once the helper process has ended, which may be after the stop command
    // returns.
    EXPECT_TRUE(eventually([] { return status_file().find("process_exit=0\n") != std::string::npos; })) << status_file();
    // Stopping the service must leave the core running.
    EXPECT_TRUE(alive(core_pid));
    EXPECT_EQ(curl(token_header(), "/ping").status, 0);
}

TEST_F(HelperSystemTest, RefusesACoreThatDiffersInOneByte)
{
    char name[] = "/tmp/tovra-install-XXXXXX";
    const std::string dir = ::mkdtemp(name);
    fs::copy_file(bin_ + "/tovraHelperService.exe", dir + "/tovraHelperService.exe");
    fs::copy_file(bin_ + "/tovraCore.exe", dir + "/tovraCore.exe");
    {
        // Opening for both reading and writing keeps the content, so one byte at offset 1000 is
        // replaced and the size stays the same. The braces close the file, which writes the change
        // out before the helper can read it.
        std::fstream core(dir + "/tovraCore.exe", std::ios::in | std::ios::out | std::ios::binary);
        core.seekp(1000);
        core.put('\x7f');
    }
    ASSERT_EQ(install(dir).code, 0);
    const auto refused = curl(token_header() + " " + start_body(dir + "/tovraCore.exe"), "/start");
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.body, "core verification failed");
    EXPECT_NE(curl(token_header(), "/status").body.find(R"("coreRunning":false,"pid":null,)"), std::string::npos);
    EXPECT_NE(curl(token_header(), "/status").body.find(R"("lastError":"start request verification failed")"), std::string::npos);
    // The helper runs from this folder, so it is stopped before the folder goes.
    run(tool("sc") + " stop tovraHelperService");
    fs::remove_all(dir);
}

TEST_F(HelperSystemTest, LogsTheCoresErrorOutput)
{
    struct Case {
        const char* output;
        std::string logs;
    };
    const Case cases[] = {
        {"a\\r\\nb", "a\n\nb\n"},
        {"first\\n\\xff\\xfe bad\\nlast\\n", "first\n\n\xEF\xBF\xBD\xEF\xBF\xBD bad\n\nlast\n"},
    };
    for (const auto& c : cases) {
        ::setenv("TOVRA_FAKE_CORE_SCENARIO", "stderr", 1);
        ::setenv("TOVRA_FAKE_CORE_STDERR", c.output, 1);
        // The two variables are set before this, because a process gets its environment when it is
        // started and later changes here would not reach the helper.
        ASSERT_EQ(install(bin_).code, 0);
        EXPECT_EQ(curl(token_header() + " " + start_body(bin_ + "/tovraCore.exe"), "/start").status, 200);
        std::string logs;
        // The assignment inside the condition keeps the last log for the failure message.
        EXPECT_TRUE(eventually([&] { return (logs = curl(token_header(), "/logs").body) == c.logs; })) << logs;
        run(tool("sc") + " stop tovraHelperService");
        // Without this the next round's create would be refused, as the service would already
        // exist (1073).
        run(tool("sc") + " delete tovraHelperService");
    }
}

TEST_F(HelperSystemTest, ReportsABindingFailureWhenThePortIsTaken)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;  // bind over the earlier helpers' TIME_WAIT connections
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(47890);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 1), 0);

    const auto started = install(bin_);
    // The start command itself already shows the service as stopped.
    EXPECT_NE(started.out.find("STATE              : 1  STOPPED"), std::string::npos) << started.out;
    // Waiting for the recorded exit means the error file is complete when it is read below.
    EXPECT_TRUE(eventually([] { return status_file().find("process_exit=1\n") != std::string::npos; })) << status_file();
    std::ifstream log(scm_dir_ + "/tovrahelperservice/stderr.log");
    const std::string text(std::istreambuf_iterator<char>(log), {});
    EXPECT_EQ(text, "error binding to 127.0.0.1:47890: error creating server listener: Address already in use (os error 98)\n");
    ::close(fd);
}

TEST_F(HelperSystemTest, ServiceToolsAnswerAsWindowsDoes)
{
    const auto unknown = run(tool("sc") + " start noSuchService");
    EXPECT_EQ(unknown.code, exit_code(1060));
    EXPECT_NE(unknown.out.find("FAILED 1060"), std::string::npos);
    EXPECT_EQ(run(tool("sc") + " query noSuchService").code, exit_code(1060));

    // "&" runs on whatever the previous step gave, "&&" only after success.
    const auto chained = run(tool("cmd") + " /c sc query a1 '&' sc query a2 '&&' sc create a3 binPath= /x");
    // The query for a1 fails, "&" goes on to a2 all the same, that fails too, and "&&" then skips
    // the create. The chain's code is that of the last step run: 1060, seen as 36.
    EXPECT_EQ(chained.code, exit_code(1060));
    // A failed query prints one '[', so two of them mean two queries ran. The next line confirms
    // that a3 was never made.
    EXPECT_EQ(std::count(chained.out.begin(), chained.out.end(), '['), 2);
    EXPECT_EQ(run(tool("sc") + " query a3").code, exit_code(1060));
    EXPECT_EQ(run(tool("cmd") + " /c rm -rf /tmp/x").code, exit_code(9009));

    EXPECT_EQ(run(tool("sc") + " create s1 binPath= /bin/true start= auto").code, 0);
    // The second create finds the name taken, and stopping a service that never ran is an error of
    // its own (1062), not a success.
    EXPECT_EQ(run(tool("sc") + " create s1 binPath= /bin/true").code, exit_code(1073));
    EXPECT_EQ(run(tool("sc") + " stop s1").code, exit_code(1062));
    EXPECT_NE(run(tool("sc") + " query s1").out.find("1  STOPPED"), std::string::npos);
    EXPECT_EQ(run(tool("sc") + " delete s1").code, 0);

    const auto none = run(tool("taskkill") + " /F /IM noSuchImage.exe");
    EXPECT_EQ(none.code, exit_code(128));
    EXPECT_NE(run(tool("tasklist") + " /FI 'IMAGENAME eq noSuchImage.exe' /FO CSV /NH").out.find("INFO: No tasks"), std::string::npos);

    // Elevation: a declined prompt runs nothing; an accepted one launches the command.
    const std::string line = quote("/c sc create e1 binPath= /bin/true");
    ::setenv("TOVRA_ELEVATION", "decline", 1);
    // The whole command line is passed as one quoted argument. Declining gives 1223, seen as 199,
    // and the query after it proves that nothing was created.
    EXPECT_EQ(run(tool("elevate") + " cmd.exe " + line).code, exit_code(1223));
    ::unsetenv("TOVRA_ELEVATION");
    EXPECT_EQ(run(tool("sc") + " query e1").code, exit_code(1060));
    EXPECT_EQ(run(tool("elevate") + " cmd.exe " + line).code, 0);
    // The launched command may still be running when elevate returns, so its effect is polled for.
    EXPECT_TRUE(eventually([this] { return run(tool("sc") + " query e1").code == 0; }));
    // TearDown() deletes the helper's service alone, so this one is removed here.
    run(tool("sc") + " delete e1");
}

}  // namespace
