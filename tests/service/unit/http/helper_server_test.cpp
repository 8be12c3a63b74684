// The listener against hostile clients, in-process on a free loopback port
// with short time limits where a case waits for one.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "common/raw_client.h"
#include "common/system_support.h"
#include "http/helper_server.h"
#include "linux/socket_setup.h"

namespace {

using namespace tovra::helper;
using namespace tovra::helper::testing;
using namespace std::chrono_literals;

// As long as a SHA-256 in hex, the form of token the service managers give. The hub and the
// requests must use the same value.
const std::string TOKEN(64, 'a');

// A core control whose status poll throws: the handler of /status fails.
class ThrowingCore final : public CoreControl {
public:
    std::unique_ptr<VerifiedCore> verify_core(std::string_view) override { return nullptr; }
    std::optional<std::string> restart_core(VerifiedCore&, std::string_view) override { return std::nullopt; }
    void stop_core() override {}
    std::optional<std::uint32_t> poll_core() override { throw std::runtime_error("status poll failed"); }
};

// Runs a HelperServer on a background thread for the life of the object, so a test talks to it
// over real sockets. Listening and reading the port finish before the thread starts, which means
// port() is valid as soon as the constructor returns.
class Server {
public:
    explicit Server(ConnectionLimits limits = {}) : server_(io_, hub_, sockets_, limits)
    {
        // Port 0 lets the kernel choose a free port; the number is known only after listen() and
        // is read back from the local endpoint.
        const auto ec = server_.listen({boost::asio::ip::make_address_v4("127.0.0.1"), 0});
        EXPECT_FALSE(ec) << ec.message();
        port_ = server_.local_endpoint().port();
        thread_ = std::thread([this] { server_.serve(2); });
    }
    ~Server()
    {
        // Stopping the context comes first so that serve() can return; join() would otherwise wait
        // on it. The join is required, since destroying a joinable std::thread ends the program.
        io_.stop();
        thread_.join();
    }

    std::uint16_t port() const { return port_; }
    std::size_t open_connections() const { return server_.open_connections(); }

    // curl against this listener, with the Host the helper accepts and the token.
    Http curl(const std::string& options, const std::string& path) const
    {
        return curl_at(port_, "-H 'Host: 127.0.0.1:47890' -H 'x-tovra-helper-token: " + TOKEN + "' " + options, path);
    }
    bool ping(const std::string& options = {}) const { return curl(options, "/ping").body == "ok"; }

private:
    // The order of these members matters: hub_ is built from the four above it, and server_ from
    // hub_, sockets_ and io_, so they must be initialized first.
    ThrowingCore core_;
    LogRing logs_;
    LastErrorSlot last_error_;
    StatusClock clock_;
    Hub hub_{TOKEN, core_, logs_, last_error_, clock_};
    LinuxSocketSetup sockets_;
    boost::asio::io_context io_{2};
    HelperServer server_;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

TEST(HelperServerTest, RefusesHostileHeadsAndTrailersAndServesOn)
{
    struct Case {
        const char* name;
        std::string request;
        int status;
        // When true, the read may take up to 5 s and the close is checked; when false, the read
        // gets 500 ms and nothing is asserted about closing.
        bool closes;
    };
    const std::string head = "GET /ping HTTP/1.1\r\nHost: 127.0.0.1:47890\r\nx-tovra-helper-token: " + TOKEN + "\r\n";
    // The second trailer asks for 16 * 1024 - 100 = 16284 bytes, which leaves only 100 bytes of 16
    // KiB for the request head, so it is the sum of both that is refused.
    const Case cases[] = {
        {"trailer field of 64 KiB", chunked_request_with_trailer("/start", 64 * 1024), 431, true},
        {"trailer within the limit but not beside its head", chunked_request_with_trailer("/start", 16 * 1024 - 100),
         431, true},
        {"small trailer", chunked_request_with_trailer("/start", 100), 400, false},
        {"head over the limit", head + "X-Big: " + std::string(20000, 'a') + "\r\n\r\n", 431, true},
        {"two Host headers", head + "Host: rebind.example:47890\r\n\r\n", 400, false},
        // Answered from its head: the body never comes, and is never waited for.
        {"body on a route that reads none",
         "POST /stop HTTP/1.1\r\nHost: 127.0.0.1:47890\r\nContent-Length: 1000\r\n\r\n", 401, true},
    };
    Server server;
    for (const auto& c : cases) {
        RawConnection connection(server.port());
        connection.send(c.request);
        const std::string response = connection.read_until_closed(c.closes ? 5s : 500ms);
        EXPECT_EQ(status_of(response), c.status) << c.name << ": " << response.substr(0, 200);
        if (c.closes) {
            // A read can also end because its time ran out, so the close needs a check of its own.
            EXPECT_TRUE(connection.closed_within(0ms)) << c.name;
        }
        // curl opens a new connection here, which shows that the listener still serves others
        // after the refused request.
        EXPECT_TRUE(server.ping()) << c.name;
    }
    const auto big = server.curl("--http2-prior-knowledge -H 'X-Big: " + std::string(20000, 'a') + "'", "/ping");
    EXPECT_EQ(big.status, 431) << big.body;
    EXPECT_TRUE(server.ping("--http2-prior-knowledge"));
}

TEST(HelperServerTest, AnExceptionInAHandlerClosesOnlyItsConnection)
{
    Server server;
    // Empty options make curl speak HTTP/1.1; the other value starts with HTTP/2 directly, without
    // an upgrade.
    for (const std::string& options : {std::string(), std::string("--http2-prior-knowledge")}) {
        ::testing::internal::CaptureStderr();
        // Opened before the failure and used only after it, to show that an existing connection
        // survives; the ping below covers a new one.
        RawConnection idle(server.port());
        const auto failed = server.curl(options, "/status");
        const std::string log = ::testing::internal::GetCapturedStderr();
        // Status 0 means that curl got no response: the connection is closed without an error
        // page. The log must match exactly, so any further output to standard error in this window
        // fails the test.
        EXPECT_EQ(failed.status, 0) << options << ": " << failed.body;
        EXPECT_EQ(log, "connection closed after an error: status poll failed\n") << options;
        EXPECT_TRUE(server.ping(options)) << options;
        EXPECT_TRUE(
            idle.send("GET /ping HTTP/1.1\r\nHost: 127.0.0.1:47890\r\nx-tovra-helper-token: " + TOKEN + "\r\n\r\n"));
        EXPECT_EQ(status_of(idle.read_until_closed(500ms)), 200) << options;
    }
}

TEST(HelperServerTest, AtTheCapTheConnectionIdleLongestMakesRoom)
{
    Server server;
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 64; ++i) {
        idle.push_back(std::make_unique<RawConnection>(server.port()));
        ASSERT_TRUE(idle.back()->connected());
    }
    // A client can count as connected while the server has yet to accept it. Waiting for 64 makes
    // sure the ping below is the 65th connection and really meets the cap.
    ASSERT_TRUE(eventually([&] { return server.open_connections() == 64; }));
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(server.ping());
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    EXPECT_LE(server.open_connections(), 64u);
    EXPECT_TRUE(idle.front()->closed_within(1s)) << "the oldest idle connection stays";
    EXPECT_FALSE(idle.back()->closed_within(100ms)) << "the newest idle connection went";
}

// Every case drips its bytes one at a time, each well within any limit: the
// first head must be complete within the head time, a later one within the
// idle time after the request before it.
TEST(HelperServerTest, AHeadThatDoesNotCompleteInTimeIsCut)
{
    ConnectionLimits limits;
    // The two limits differ so that the elapsed time tells which one cut the connection.
    limits.head_time = 600ms;
    limits.idle_time = 1200ms;
    Server server(limits);
    const std::string ping =
        "GET /ping HTTP/1.1\r\nHost: 127.0.0.1:47890\r\nx-tovra-helper-token: " + TOKEN + "\r\n\r\n";
    struct Case {
        const char* name;
        std::string first; // sent whole: a complete request before the drip
        std::string drip;
        std::chrono::milliseconds limit;
    };
    const Case cases[] = {
        {"HTTP/2 preface", "", "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", 600ms},
        {"HTTP/1.1 head", "", ping, 600ms},
        {"HTTP/1.1 head after a request", ping, ping, 1200ms},
    };
    for (const auto& c : cases) {
        RawConnection connection(server.port());
        const auto start = std::chrono::steady_clock::now();
        if (!c.first.empty()) {
            connection.send(c.first);
            EXPECT_EQ(status_of(connection.read_until_closed(100ms)), 200) << c.name;
        }
        bool cut = false;
        for (char byte : c.drip) {
            // The 100 ms wait also paces the drip. The 24-byte preface would take about 2.4 s,
            // well past the 1.5 s upper bound, so a missing limit shows up as a late cut or none.
            if (!connection.send(std::string_view(&byte, 1)) || connection.closed_within(100ms)) {
                cut = true;
                break;
            }
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_TRUE(cut) << c.name;
        // A 600 ms limit must cut between 500 and 1500 ms. The case after a request allows 1100 to
        // 2100 ms, so a cut by the head time, at roughly 700 ms, would fail it.
        EXPECT_GE(elapsed, c.limit - 100ms) << c.name;
        EXPECT_LT(elapsed, c.limit + 900ms) << c.name;
    }
}

TEST(HelperServerTest, TheIdleTimeCountsFromTheLastCompleteRequest)
{
    ConnectionLimits limits;
    limits.head_time = 300ms;
    limits.idle_time = 1s;
    Server server(limits);
    RawConnection connection(server.port());
    connection.send("GET /ping HTTP/1.1\r\nHost: 127.0.0.1:47890\r\nx-tovra-helper-token: " + TOKEN + "\r\n\r\n");
    EXPECT_EQ(status_of(connection.read_until_closed(200ms)), 200);
    // The 200 ms read and this 600 ms wait reach about 800 ms: past the head time of 300 ms, yet
    // within the idle time of 1 s. The next wait runs to about 1.8 s, by when the connection must
    // be closed.
    EXPECT_FALSE(connection.closed_within(600ms)) << "closed within the idle time";
    EXPECT_TRUE(connection.closed_within(1s)) << "open past the idle time";
}

} // namespace
