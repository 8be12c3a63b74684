// The helper's acceptance cases, run against both builds: the Linux build
// under our `sc` stand-in and the Windows build under Wine's service control
// manager. Both bind 127.0.0.1:47890, so each runs as its own serial CTest
// entry (filters Linux/* and Wine/*).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <thread>
#include <vector>

#include "common/raw_client.h"
#include "service_manager.h"

namespace tovra::helper::testing {
namespace {

using Factory = std::unique_ptr<ServiceManager> (*)();

constexpr std::uint16_t HELPER_PORT = 47890;

// One manager per kind for the whole program: a Wine prefix is created once.
class Managers : public ::testing::Environment {
public:
    // Creates the manager on the first request for its factory and gives the same one afterwards.
    // An unavailable manager is kept too, without being set up, so later cases skip without
    // building it again.
    static ServiceManager& get(Factory factory)
    {
        auto& slot = all()[factory];
        if (!slot) {
            slot = factory();
            if (!slot->unavailable())
                slot->set_up();
        }
        return *slot;
    }
    void TearDown() override
    {
        // Managers that were never set up must not be torn down, hence the same check as in get().
        // Clearing the map afterwards destroys them here, while the program is still whole, and
        // not during static destruction.
        for (auto& [factory, manager] : all()) {
            if (!manager->unavailable())
                manager->tear_down();
        }
        all().clear();
    }

private:
    static std::map<Factory, std::unique_ptr<ServiceManager>>& all()
    {
        // A static inside the function is built on first use, so it does not depend on the order
        // in which namespace-scope objects are initialized.
        static std::map<Factory, std::unique_ptr<ServiceManager>> managers;
        return managers;
    }
};

// Registered during static initialization, before the tests run. GoogleTest owns the object and
// deletes it; the variable exists so that the call has somewhere to happen.
[[maybe_unused]] const auto* managers_environment = ::testing::AddGlobalTestEnvironment(new Managers);

// Runs a case against the manager its parameter names. The manager outlives the case, so whatever
// a case installs or sets must be undone by clean_up() in TearDown(), or the next case would
// inherit it.
class HelperAcceptanceTest : public ::testing::TestWithParam<Factory> {
protected:
    void SetUp() override
    {
        manager_ = &Managers::get(GetParam());
        // Skipping here keeps the body from running, but GoogleTest still calls TearDown(), which
        // therefore repeats the check.
        if (const auto reason = manager_->unavailable())
            GTEST_SKIP() << *reason;
        token_ = manager_->token();
    }
    void TearDown() override
    {
        if (!manager_->unavailable())
            manager_->clean_up();
    }

    ServiceManager& sm() { return *manager_; }
    std::string token_header(const std::string& token) const { return "-H " + quote("x-tovra-helper-token: " + token); }
    std::string token_header() const { return token_header(token_); }

    // Builds the curl arguments for a start request. The path may be a Windows one, so its
    // backslashes are doubled for JSON: C:\x is sent as C:\\x. The pipe name is written already
    // escaped: eight backslashes in the source are four in the JSON and two once parsed, giving
    // \\.\pipe\tovraCore_4711. quote() then guards the whole body from the shell.
    std::string start_options(const std::string& token_options) const
    {
        std::string path;
        for (char c : sm_core_path())
            path += c == '\\' ? std::string("\\\\") : std::string(1, c);
        return token_options + " -H 'content-type: application/json' -d "
               + quote("{\"path\":\"" + path + "\",\"arg\":\"\\\\\\\\.\\\\pipe\\\\tovraCore_4711\"}");
    }
    std::string sm_core_path() const { return manager_->core_path(); }

    bool query_shows(const std::string& state)
    {
        // Compares the text of the query's state line, spacing included, so callers pass the
        // number and the name, such as "4  RUNNING".
        return sm().sc("query tovraHelperService").out.find("STATE              : " + state) != std::string::npos;
    }

    ServiceManager* manager_ = nullptr;
    std::string token_;
};

TEST_P(HelperAcceptanceTest, StartedFromAConsoleItFailsAndListensNowhere)
{
    const auto r = sm().run_helper_from_console();
    EXPECT_EQ(r.code, 1) << r.out;
    // The error must stand on a line of its own, though other output may surround it. The optional
    // \r lets Windows line ends pass.
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"((^|\n)Error: [^\n]*\(os error 1063\)\r?\n)"))) << r.out;
    EXPECT_EQ(curl("", "/ping").status, 0);
}

TEST_P(HelperAcceptanceTest, ServesItsRoutesUnderTheServiceManager)
{
    const auto installed = sm().install();
    ASSERT_EQ(installed.code, 0) << installed.out;
    EXPECT_TRUE(query_shows("4  RUNNING"));

    EXPECT_EQ(curl(token_header(), "/ping").body, "ok");
    EXPECT_EQ(curl(token_header(), "/ping/").body, "ok");
    // Prior knowledge makes curl speak HTTP/2 from the first byte, without an upgrade from
    // HTTP/1.1.
    if (sm().serves_http2()) {
        EXPECT_EQ(curl("--http2-prior-knowledge " + token_header(), "/ping").body, "ok");
    }
    // Curl's exit code 7 means it could not connect: the helper must not listen on the IPv6
    // loopback. -g keeps curl from reading the brackets as a pattern.
    EXPECT_EQ(run("curl -s -g --max-time 5 'http://[::1]:47890/ping'").code, 7); // refused

    std::string upper = token_;
    for (auto& c : upper)
        c = static_cast<char>(std::toupper(c));
    // No token, the token in capitals, and the token without its first character: the comparison
    // has to heed case and length, and the three refusals must look alike.
    for (const std::string& options : {std::string(), token_header(upper), token_header(token_.substr(1))}) {
        const auto reply = curl(options, "/ping");
        EXPECT_EQ(reply.status, 401);
        EXPECT_EQ(reply.body, "unauthorized");
    }
    const auto status = curl(token_header(), "/status").body;
    // regex_match covers the whole body, so an added, missing or reordered field fails the case.
    // The uptime alone may vary.
    EXPECT_TRUE(std::regex_match(
        status,
        std::regex(
            R"(\{"service":"tovraHelperService","helperVersion":"0\.1\.0","tokenMatched":true,"coreRunning":false,"pid":null,"uptimeMs":\d+,"lastError":null\})")))
        << status;

    EXPECT_EQ(curl(token_header() + " -H 'content-type: text/plain' -d '{}'", "/start").status, 415);
    // A wrong method on a known route and an unknown path below one both end in 405, not 404. -I
    // makes curl send HEAD.
    for (const auto& [options, path] :
         {std::pair{"-I", "/status"}, {"-X PUT", "/stop"}, {"-X POST", "/ping"}, {"", "/ping/x"}}) {
        const auto reply = curl(std::string(options) + " " + token_header(), path);
        EXPECT_EQ(reply.status, 405) << options << " " << path;
    }
    EXPECT_EQ(curl("-X PUT " + token_header(), "/stop").body, "HTTP method not allowed");
    // Sent without a token, yet the answer is 400 and not 401: the body is parsed before the token
    // is judged. Column 2 is the closing brace of "{}", where the parser finds that the path is
    // missing.
    const auto empty = curl("-H 'content-type: application/json' -d '{}'", "/start");
    EXPECT_EQ(empty.status, 400);
    EXPECT_EQ(empty.body, "Request body deserialize error: missing field `path` at line 1 column 2");
    // The shell's printf turns \200 into the single byte 0x80, which is not ASCII. A header value
    // like that is refused as malformed (400), not as a wrong token (401).
    const auto bad_header = curl("-H \"$(printf 'x-tovra-helper-token: \\200')\"", "/ping");
    EXPECT_EQ(bad_header.status, 400);
    EXPECT_EQ(bad_header.body, "Invalid request header \"x-tovra-helper-token\"");
    // The right token does not help a request whose Host names another machine, as a web page
    // would send after rebinding its name to loopback.
    EXPECT_EQ(curl(token_header() + " -H 'Host: rebind.example:47890'", "/ping").status, 403);
    const std::string big = make_temp_dir("tovra-body") + "/big.json";
    // Blanks are no valid JSON either, so 413 in place of 400 shows that the size is judged before
    // the content. The body goes through a file, which keeps 70000 characters off the command
    // line.
    std::ofstream(big) << std::string(70000, ' ');
    EXPECT_EQ(
        curl(token_header() + " -H 'content-type: application/json' --data-binary @" + quote(big), "/start").status,
        413);
    std::filesystem::remove_all(std::filesystem::path(big).parent_path());
    EXPECT_EQ(curl(token_header(), "/logs").body, "");

    const auto started = curl(start_options(token_header()), "/start");
    EXPECT_EQ(started.status, 200);
    EXPECT_EQ(started.body, "");
    std::smatch match;
    // The match points into the searched string, so the body needs a variable that lives as long
    // as the match is used; a temporary would not do.
    const auto running = curl(token_header(), "/status").body;
    ASSERT_TRUE(std::regex_search(running, match, std::regex(R"("coreRunning":true,"pid":(\d+),.*"lastError":null)")))
        << running;
    const unsigned core_pid = static_cast<unsigned>(std::stoul(match[1]));
    EXPECT_TRUE(sm().core_alive(core_pid));

    if (sm().sends_any_control()) {
        // Interrogate answers, a user code is not implemented, a second start refused.
        EXPECT_EQ(sm().sc("interrogate tovraHelperService").code, 0);
        const auto user = sm().sc("control tovraHelperService 200");
        EXPECT_EQ(user.code, 120);
        EXPECT_NE(user.out.find("FAILED 120"), std::string::npos);
        // An exit status carries 8 bits: 1056 is 4 * 256 + 32, so the code seen is 32. The 120
        // above fits and stays as it is.
        EXPECT_EQ(sm().sc("start tovraHelperService").code, 1056 & 0xFF);
    }

    // Stop ends the helper with the stopped state reported; its core lives on.
    const auto stopped = sm().sc("stop tovraHelperService");
    EXPECT_EQ(stopped.code, 0) << stopped.out;
    // Polled, since the stopped state and the closed port may come a little after the stop command
    // has returned.
    EXPECT_TRUE(eventually([this] { return query_shows("1  STOPPED"); }));
    EXPECT_TRUE(eventually([] { return curl("", "/ping").status == 0; }));
    EXPECT_TRUE(sm().core_alive(core_pid));
}

TEST_P(HelperAcceptanceTest, StartsStopsAndRestartsTheCore)
{
    sm().set_core_env({{"TOVRA_FAKE_CORE_SCENARIO", "stay"}});
    const auto installed = sm().install();
    ASSERT_EQ(installed.code, 0) << installed.out;
    std::smatch match;
    const std::regex pid_pattern(R"("coreRunning":true,"pid":(\d+),)");
    ASSERT_EQ(curl(start_options(token_header()), "/start").body, "");
    const auto first = curl(token_header(), "/status").body;
    ASSERT_TRUE(std::regex_search(first, match, pid_pattern)) << first;
    // Copied out because the next search overwrites the match.
    const std::string first_pid = match[1];
    // A start while a core runs replaces it: the request succeeds, and the status then shows
    // another process id.
    ASSERT_EQ(curl(start_options(token_header()), "/start").body, "");
    const auto second = curl(token_header(), "/status").body;
    ASSERT_TRUE(std::regex_search(second, match, pid_pattern)) << second;
    EXPECT_NE(match[1], first_pid);
    const unsigned core_pid = static_cast<unsigned>(std::stoul(match[1]));
    EXPECT_TRUE(sm().core_alive(core_pid));

    const auto stop = curl("-X POST " + token_header(), "/stop");
    EXPECT_EQ(stop.status, 200);
    EXPECT_EQ(stop.body, "");
    EXPECT_NE(curl(token_header(), "/status").body.find(R"("coreRunning":false,"pid":null,)"), std::string::npos);
    // The status already says that nothing runs, but the process itself may take a moment to go.
    EXPECT_TRUE(eventually([&] { return !sm().core_alive(core_pid); })) << "the stopped core still runs";
    EXPECT_EQ(curl("-X POST " + token_header(), "/stop").status, 200); // nothing tracked: still fine
}

TEST_P(HelperAcceptanceTest, RefusesACoreThatDiffersInOneByte)
{
    // The tampered core must be refused before it runs. The client gets a short reason with the
    // 403, while the status keeps a differently worded one in lastError; the empty log shows that
    // the refusal is not written there.
    const auto installed = sm().install(/*tamper=*/true);
    ASSERT_EQ(installed.code, 0) << installed.out;
    const auto refused = curl(start_options(token_header()), "/start");
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.body, "core verification failed");
    const auto status = curl(token_header(), "/status").body;
    EXPECT_NE(status.find(R"("coreRunning":false,"pid":null,)"), std::string::npos) << status;
    EXPECT_NE(status.find(R"("lastError":"start request verification failed")"), std::string::npos) << status;
    EXPECT_EQ(curl(token_header(), "/logs").body, "");
}

TEST_P(HelperAcceptanceTest, LogsTheCoresErrorOutput)
{
    struct Case {
        const char* output;
        std::string logs;
    };
    // Lines are logged with a blank one between them, and the log ends in one newline whether or
    // not the output did. The first case drops the \r of a Windows line end. In the second, 0xFF
    // and 0xFE are not UTF-8, and each becomes its own U+FFFD, the bytes EF BF BD.
    const Case cases[] = {
        {"a\\r\\nb", "a\n\nb\n"},
        {"first\\n\\xff\\xfe bad\\nlast\\n", "first\n\n\xEF\xBF\xBD\xEF\xBF\xBD bad\n\nlast\n"},
    };
    for (const auto& c : cases) {
        sm().set_core_env({{"TOVRA_FAKE_CORE_SCENARIO", "stderr"}, {"TOVRA_FAKE_CORE_STDERR", c.output}});
        const auto installed = sm().install();
        ASSERT_EQ(installed.code, 0) << installed.out;
        EXPECT_EQ(curl(start_options(token_header()), "/start").status, 200);
        std::string logs;
        // The log is fetched again in every round and kept outside the lambda, so a failure prints
        // the last one seen.
        EXPECT_TRUE(eventually([&] { return (logs = curl(token_header(), "/logs").body) == c.logs; })) << logs;
        // The next round installs again with other settings, so this round's service has to go
        // first.
        sm().clean_up();
    }
}

TEST_P(HelperAcceptanceTest, ReportsABindingFailureWhenThePortIsTaken)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1; // bind over the earlier helpers' TIME_WAIT connections
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(47890);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Listening matters: on Linux two sockets that both set SO_REUSEADDR can share a port as long
    // as neither listens, so a merely bound one might not stop the helper.
    ASSERT_EQ(::listen(fd, 1), 0);

    // The result is not checked, since the service is meant to fail; the state and the error text
    // below tell the outcome.
    sm().install();
    EXPECT_TRUE(eventually([this] { return query_shows("1  STOPPED"); }));
    if (const auto text = sm().helper_stderr()) {
        // The text may arrive after the stopped state, so wait for some before comparing it.
        // Managers that cannot give the helper's error output skip this part.
        EXPECT_TRUE(eventually([&] { return !sm().helper_stderr()->empty(); }));
        EXPECT_EQ(
            *sm().helper_stderr(),
            "error binding to 127.0.0.1:47890: error creating server listener: Address already in use (os error 98)\n");
    }
    ::close(fd);
}

// What anyone on the machine can send, token or not: an oversized trailer or
// head, a repeated Host, a crowd of idle connections, bytes dripped slowly.
// None of it ends the helper or locks the client out.
TEST_P(HelperAcceptanceTest, HostileClientsCloseTheirOwnConnectionsOnly)
{
    const auto installed = sm().install();
    ASSERT_EQ(installed.code, 0) << installed.out;
    // Ends after the Host line, without the blank line that would complete the head, so the
    // requests below can add fields and the slow client never finishes it.
    const std::string head = "GET /ping HTTP/1.1\r\nHost: 127.0.0.1:47890\r\n";
    struct Case {
        const char* name;
        std::string request;
        int status;
    };
    // The last request asks for the connection to be closed, as HTTP/1.1 would otherwise keep it
    // open and the read could wait out its whole limit.
    const Case cases[] = {
        {"trailer field of 64 KiB", chunked_request_with_trailer("/start", 64 * 1024), 431},
        {"head over the limit", head + "X-Big: " + std::string(20000, 'a') + "\r\n\r\n", 431},
        {"two Host headers", head + "Host: rebind.example:47890\r\nConnection: close\r\n\r\n", 400},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(status_of(send_and_read(HELPER_PORT, c.request)), c.status) << c.name;
        // An ordinary request after each bad one shows that the helper outlived it.
        EXPECT_EQ(curl(token_header(), "/ping").body, "ok") << c.name;
    }

    std::vector<std::unique_ptr<RawConnection>> idle;
    // These connect and send nothing. The ping below must still be answered within a second, so
    // silent connections may not use up what serves the others.
    for (int i = 0; i < 64; ++i)
        idle.push_back(std::make_unique<RawConnection>(HELPER_PORT));
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(curl(token_header(), "/ping").body, "ok");
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    idle.clear();

    // One byte every second: each well within any time limit, the head never
    // complete. Where the helper serves HTTP/2, the preface goes the same way.
    std::vector<std::pair<std::string, std::unique_ptr<RawConnection>>> slow;
    slow.emplace_back(head, std::make_unique<RawConnection>(HELPER_PORT));
    if (sm().serves_http2())
        slow.emplace_back("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", std::make_unique<RawConnection>(HELPER_PORT));
    const auto start = std::chrono::steady_clock::now();
    // Holds, for each slow connection, the time from the start to its cut; empty means still open.
    std::vector<std::optional<std::chrono::steady_clock::duration>> cut(slow.size());
    // Both must be cut within 15 s, when about 15 bytes have gone out. The head has 43 bytes and
    // the preface 24, so neither is complete by then. The loop runs on to 35 s so that a late cut
    // is reported with its time.
    for (std::size_t byte = 0; std::chrono::steady_clock::now() - start < std::chrono::seconds(35); ++byte) {
        bool open = false;
        for (std::size_t i = 0; i < slow.size(); ++i) {
            auto& [bytes, connection] = slow[i];
            if (cut[i])
                continue;
            if (!connection->send(bytes.substr(byte % bytes.size(), 1))
                || connection->closed_within(std::chrono::milliseconds(0)))
                cut[i] = std::chrono::steady_clock::now() - start;
            open = open || !cut[i];
        }
        if (!open)
            break;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    for (std::size_t i = 0; i < slow.size(); ++i) {
        // This has to be an ASSERT: the next line reads the value, which an uncut connection does
        // not have.
        ASSERT_TRUE(cut[i]) << slow[i].first.substr(0, 3) << " was not cut within 35 s";
        EXPECT_LT(*cut[i], std::chrono::seconds(15)) << slow[i].first.substr(0, 3);
    }
    EXPECT_EQ(curl(token_header(), "/ping").body, "ok");
}

// HTTP/2 streams without the token, each sending a start body of 64 KiB (or
// a body on a route that reads none): the helper buffers at most one start
// body per connection.
TEST_P(HelperAcceptanceTest, Http2BodiesWithoutTheTokenHoldLittleMemory)
{
    if (!sm().serves_http2())
        GTEST_SKIP() << "this build serves HTTP/1.1 only";
    if (run("command -v h2load").code != 0)
        GTEST_SKIP() << "h2load is not installed (nghttp2-client)";
    const auto installed = sm().install();
    ASSERT_EQ(installed.code, 0) << installed.out;
    const auto pid = sm().helper_pid();
    ASSERT_TRUE(pid);
    // Reads a field of the helper's /proc status, such as "VmRSS:     5120 kB". The number starts
    // after the colon; stoul skips the blanks before it and stops at the unit, giving 5120.
    const auto resident_kb = [&](const std::string& field) {
        std::ifstream status("/proc/" + std::to_string(*pid) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind(field + ":", 0) == 0)
                return std::stoul(line.substr(field.size() + 1));
        }
        return 0ul;
    };
    // Taken before the load, as the baseline for what the helper may still hold afterwards.
    const unsigned long idle = resident_kb("VmRSS");
    const std::string dir = make_temp_dir("tovra-h2");
    std::ofstream(dir + "/body") << std::string(64 * 1024, ' ');
    for (const char* path : {"/start", "/ping"}) {
        // 40 connections with 100 streams each make 4000 bodies of 64 KiB, or 250 MiB if all were
        // held at once. One body per connection is 2.5 MiB, well below the limits checked
        // afterwards. The timeout ends a run that hangs.
        const auto load = run("timeout 60 h2load -c 40 -m 100 -D 2 -d " + quote(dir + "/body")
                              + " -H 'content-type: application/json' http://127.0.0.1:47890" + path);
        // This line belongs to h2load's summary, so finding it shows that the load really ran.
        EXPECT_NE(load.out.find("status codes:"), std::string::npos) << load.out;
    }
    std::filesystem::remove_all(dir);
    // VmHWM is the highest resident size the process ever had, VmRSS the present one: the first
    // bounds the peak under load, the second what stays behind. Both are in kB, so 64 * 1024 is 64
    // MiB.
    EXPECT_LT(resident_kb("VmHWM"), 64ul * 1024);
    EXPECT_LT(resident_kb("VmRSS"), idle + 16ul * 1024) << "idle " << idle << " kB";
    EXPECT_EQ(curl(token_header(), "/ping").body, "ok");
}

// The factory serves as the key in Managers as well, so all cases of one instantiation share a
// single manager.
INSTANTIATE_TEST_SUITE_P(Linux, HelperAcceptanceTest, ::testing::Values(&make_linux_service_manager));
INSTANTIATE_TEST_SUITE_P(Wine, HelperAcceptanceTest, ::testing::Values(&make_wine_service_manager));

} // namespace
} // namespace tovra::helper::testing
