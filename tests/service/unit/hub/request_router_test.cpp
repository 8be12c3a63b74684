/*
 * Sends hand-built requests through handle_request to a Hub whose core is a recording fake, and
 * compares both the reply and what reached the core. The send helper fills in a matching token and
 * host, so a test names only the part it varies. GoogleTest builds a new fixture for each test, so
 * the fake's counters and the hub's state start afresh. A last test checks the pipe name rule
 * directly.
 */
#include <gtest/gtest.h>

#include "hub/request_router.h"

namespace {

using namespace tovra::helper;

const std::string ROUTER_TOKEN(64, 'a');

class FakeCore final : public CoreControl {
public:
    std::unique_ptr<VerifiedCore> verify_core(std::string_view path) override
    {
        // Recorded before the path is judged, so an empty list proves that the router never asked
        // for verification. Only "/good" yields a core.
        verified.push_back(std::string(path));
        return path == "/good" ? std::make_unique<VerifiedCore>() : nullptr;
    }
    std::optional<std::string> restart_core(VerifiedCore&, std::string_view arg) override
    {
        started.push_back(std::string(arg));
        running = true;
        // Empty means started. The argument is recorded even when a test has set an error.
        return start_error;
    }
    // Counts each call, also when nothing runs, so zero means that no stop request got through.
    void stop_core() override { running = false, ++stops; }
    std::optional<std::uint32_t> poll_core() override
    {
        return running ? std::optional<std::uint32_t>(42) : std::nullopt;
    }

    std::vector<std::string> verified;
    std::vector<std::string> started;
    std::optional<std::string> start_error;
    bool running = false;
    int stops = 0;
};

struct Fixture : ::testing::Test {
    FakeCore core;
    LogRing logs;
    LastErrorSlot last_error;
    StatusClock clock;
    // Members are initialised in the order they are declared, so the hub stays below the objects
    // it is given. Tests change core and last_error directly and expect the hub's next reply to
    // show it.
    Hub hub{ROUTER_TOKEN, core, logs, last_error, clock};

    // The default request has no content type, which /start accepts; tests pass one only to check
    // how it is judged.
    HelperReply send(std::string_view method, std::string_view target,
                     std::optional<std::string_view> token = ROUTER_TOKEN, std::string_view body = {},
                     std::optional<std::string_view> content_type = std::nullopt,
                     std::optional<std::string_view> host = "127.0.0.1:47890")
    {
        return handle_request(HelperRequest{method, target, host, token, content_type, body}, hub);
    }
};

using RouterTest = Fixture;

TEST_F(RouterTest, MatchesMethodAndPath)
{
    struct Case {
        std::string_view method, target;
        unsigned status;
        std::string_view body;
    };
    // One trailing slash and a query are ignored, but a second slash, other letter case or a
    // longer path do not match. An unknown path gets the same 405 as a wrong method; there is no
    // 404.
    const Case cases[] = {
        {"GET", "/ping", 200, "ok"},
        {"GET", "/ping/", 200, "ok"},
        {"GET", "/ping?x=1", 200, "ok"},
        {"GET", "/ping/x", 405, "HTTP method not allowed"},
        {"GET", "/ping//", 405, "HTTP method not allowed"},
        {"GET", "/Ping", 405, "HTTP method not allowed"},
        {"GET", "//ping", 405, "HTTP method not allowed"},
        {"GET", "/", 405, "HTTP method not allowed"},
        {"POST", "/ping", 405, "HTTP method not allowed"},
        {"GET", "/start", 405, "HTTP method not allowed"},
        {"PUT", "/stop", 405, "HTTP method not allowed"},
        {"HEAD", "/status", 405, "HTTP method not allowed"},
        {"POST", "/stop", 200, ""},
        {"GET", "/logs", 200, ""},
    };
    for (const auto& c : cases) {
        const auto reply = send(c.method, c.target);
        EXPECT_EQ(reply.status, c.status) << c.method << " " << c.target;
        EXPECT_EQ(reply.body, c.body) << c.method << " " << c.target;
    }
    EXPECT_EQ(send("GET", "/ping").content_type, "text/plain");
    EXPECT_EQ(send("POST", "/stop").content_type, "text/plain; charset=utf-8");
}

TEST_F(RouterTest, RefusesWrongTokenAndForeignHost)
{
    std::string upper = ROUTER_TOKEN;
    upper[0] = 'A';
    const std::string longer = ROUTER_TOKEN + "a";
    // Absent, one letter in the other case, 63 characters, 65 characters and empty. The views do
    // not own their text, so upper and longer must be named strings that outlive the loop.
    const std::optional<std::string_view> tokens[] = {std::nullopt, upper, std::string_view(ROUTER_TOKEN).substr(1),
                                                      longer, ""};
    for (std::string_view target : {"/ping", "/status", "/stop", "/logs"}) {
        for (const auto& token : tokens) {
            const auto reply = send(target == "/stop" ? "POST" : "GET", target, token);
            EXPECT_EQ(reply.status, 401u) << target;
            EXPECT_EQ(reply.body, "unauthorized");
        }
    }
    // The loop sent five POST /stop requests; none may reach the core.
    EXPECT_EQ(core.stops, 0);
    // A header byte outside ASCII gets its own message instead of "unauthorized".
    EXPECT_EQ(send("GET", "/ping", std::string_view("\x80")).body, "Invalid request header \"x-tovra-helper-token\"");
    // With a matching token, a missing host, another name and an address without its port each
    // give 403. The name is compared without regard to case, as the LOCALHOST request below shows.
    for (std::optional<std::string_view> host :
         {std::optional<std::string_view>(), std::optional<std::string_view>("evil.example:47890"),
          std::optional<std::string_view>("127.0.0.1")}) {
        EXPECT_EQ(send("GET", "/ping", ROUTER_TOKEN, {}, std::nullopt, host).status, 403u);
    }
    EXPECT_EQ(send("GET", "/ping", ROUTER_TOKEN, {}, std::nullopt, "LOCALHOST:47890").status, 200u);
}

TEST_F(RouterTest, StatusIsExactJson)
{
    // Comparing the whole text fixes the field order and the null values as well, not just the
    // contents.
    EXPECT_EQ(
        send("GET", "/status").body,
        R"({"service":"tovraHelperService","helperVersion":"0.1.0","tokenMatched":true,"coreRunning":false,"pid":null,"uptimeMs":0,"lastError":null})");
    core.running = true;
    last_error.set_last_error("core start failed");
    const auto reply = send("GET", "/status");
    EXPECT_EQ(reply.content_type, "application/json");
    EXPECT_NE(reply.body.find(R"("coreRunning":true,"pid":42,)"), std::string::npos) << reply.body;
    EXPECT_NE(reply.body.find(R"("lastError":"core start failed"})"), std::string::npos) << reply.body;
}

TEST_F(RouterTest, StartChecksBodyBeforeTokenAndVerifiesCore)
{
    // This is the JSON spelling inside a raw string: four backslashes here reach the core as two,
    // as the check on core.started shows.
    const std::string pipe = R"(\\\\.\\pipe\\tovraCore_9999)";
    const std::string good = R"({"path":"/good","arg":")" + pipe + R"("})";
    // No token is sent, yet the reply describes the body, so the body is parsed before the token
    // is checked. Column 2 is the closing brace of "{}".
    EXPECT_EQ(send("POST", "/start", std::nullopt, "{}").body,
              "Request body deserialize error: missing field `path` at line 1 column 2");
    EXPECT_EQ(send("POST", "/start", ROUTER_TOKEN, good, "text/plain").status, 415u);
    // Only application/json itself passes: wildcards, "+json" types and a malformed parameter are
    // refused. Letter case and a well-formed charset parameter do not matter, as the accepted
    // request below shows.
    for (std::string_view type : {"*/*", "application/vnd.api+json", "application/", "application/json; x"})
        EXPECT_EQ(send("POST", "/start", ROUTER_TOKEN, good, type).status, 415u) << type;
    EXPECT_EQ(send("POST", "/start", std::nullopt, good).status, 401u);
    // The content type and token refusals above must all come before verification.
    EXPECT_TRUE(core.verified.empty());

    EXPECT_EQ(send("POST", "/start", ROUTER_TOKEN, good, "Application/JSON; charset=utf-8").status, 200u);
    EXPECT_EQ(core.started, std::vector<std::string>{"\\\\.\\pipe\\tovraCore_9999"});

    // Anything but our own core with the client's pipe name is refused.
    const std::string refused[] = {
        R"({"path":"/bad","arg":")" + pipe + R"("})",
        R"({"path":"/good","arg":"\\\\.\\pipe\\tovraCore_10000"})",
        R"({"path":"/good","arg":"\\\\.\\pipe\\tovraCore_01"})",
        R"({"path":"/good","arg":"--config=/etc/x"})",
        R"({"path":"/good\u0000x","arg":")" + pipe + R"("})",
        R"({"path":"/good","arg":")" + pipe + R"(\u0000"})",
    };
    // A wrong path and a wrong argument give the same status and text, so the reply does not tell
    // which one failed. The reason goes to last_error and not to the log.
    for (const auto& body : refused) {
        const auto reply = send("POST", "/start", ROUTER_TOKEN, body);
        EXPECT_EQ(reply.status, 403u) << body;
        EXPECT_EQ(reply.body, "core verification failed");
    }
    // Still the one start from the accepted request, and that core keeps running: a refused start
    // must not stop it.
    EXPECT_EQ(core.started.size(), 1u);
    EXPECT_TRUE(core.running);
    EXPECT_EQ(last_error.read_last_error(), "start request verification failed");
    EXPECT_EQ(logs.read_logs(), "");

    core.start_error = "Exec format error (os error 8)";
    const auto failed = send("POST", "/start", ROUTER_TOKEN, good);
    // A verified core that fails to start still gives 200; the error text in the body is what
    // tells it from a success, so a client has to read the body.
    EXPECT_EQ(failed.status, 200u);
    EXPECT_EQ(failed.body, "Exec format error (os error 8)");
}

TEST(PipeName, AcceptsOnlyTheClientsForm)
{
    for (std::string_view ok : {"\\\\.\\pipe\\tovraCore_0", "\\\\.\\pipe\\tovraCore_9999", "\\\\.\\pipe\\tovraCore_42"})
        EXPECT_TRUE(is_core_pipe_name(ok)) << ok;
    // No digits, a sign, a trailing space, a lower-case "c" and a leading zero. "0" alone is
    // allowed, "00" is not.
    for (std::string_view bad : {"", "\\\\.\\pipe\\tovraCore_", "\\\\.\\pipe\\tovraCore_-1",
                                 "\\\\.\\pipe\\tovraCore_1 ", "\\\\.\\pipe\\tovracore_1", "\\\\.\\pipe\\tovraCore_00"})
        EXPECT_FALSE(is_core_pipe_name(bad)) << bad;
}

} // namespace
