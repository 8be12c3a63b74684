/*
 * Runs a gateway client against fake gateways and judges it mainly by what reached them: the logs
 * of requests, headers, statuses and connections. A test starts its gateways first, makes a
 * client, runs requests to their end with runTask or takes their exception with failureOf, then
 * counts log entries. Logs, canned answers and clock skew stay on a fake until they are changed,
 * so steps either clear them or count on from the earlier total. The device store and advanceMs,
 * which shifts the client's clock, are shared by the clients of a test, while a newly made client
 * starts with no clock offset and no cool-downs.
 */
#include "gateway_fixture.h"

#include "network/request.h"
#include "gateway/gateway_crypto.h"
#include "support/wait_until.h"

#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace tovra::test {
namespace {

using fake::FakeAnswer;
using fake::Refusal;

// Adds two ways to read a fake gateway's log. Both look at the whole log as it stands, so a test
// that wants the sends of one step has to call clearLog before it.
class GatewayPipelineTest : public GatewayFixture {
protected:
    // A set folds equal nonces into one, so a size equal to the number of signed sends proves that
    // none was reused. Entries without the header add nothing.
    QSet<QByteArray> noncesOf(const fake::FakeGateway& g)
    {
        QSet<QByteArray> nonces;
        for (const auto& entry : g.requests())
            if (auto nonce = entry.header("x-nonce"))
                nonces.insert(*nonce);
        return nonces;
    }
    // Takes registrations off the total, so the result is the same whether or not the client had
    // to register on the way. A log of one registration, one refused request and its resend gives
    // 3 - 1 = 2.
    int signedSends(const fake::FakeGateway& g) const
    {
        return int(g.requests().size()) - g.count("/client/device/register");
    }
};

TEST_F(GatewayPipelineTest, RegistersOncePerBaseUrlAndVersionAndKeepsTheSeedOffDisk)
{
    startGateways(1);
    auto client = makeClient();
    const Json first = runTask(client->requestJson(u"GET"_s, u"/client/account"_s));
    EXPECT_EQ(gateway::requireData(first)["target"], "/client/account");
    EXPECT_EQ(gateway(0).count("/client/device/register"), 1);
    EXPECT_EQ(gateway(0).requests().last().status, 200);

    // The second request has to find the first one's registration: the count stays at 1.
    runTask(client->requestJson(u"GET"_s, u"/client/account"_s));
    EXPECT_EQ(gateway(0).count("/client/device/register"), 1);

    // A later run with a new version registers again, with the same device.
    GatewayDeviceStore laterDevices(prefs.get(), secrets);
    // The second store is built on the same preferences and secrets, so it can only know the
    // device from what the first one saved there.
    auto updated = makeClient(settings(u"1.0.1"_s), laterDevices);
    runTask(updated->requestJson(u"GET"_s, u"/client/account"_s));
    EXPECT_EQ(gateway(0).count("/client/device/register"), 2);
    // Two entries for one device: the registration belongs to the pair of device and version,
    // while the next check shows that the device ID did not change.
    EXPECT_EQ(gateway(0).registeredDevices(), 2);
    EXPECT_EQ(laterDevices.loadOrCreateDevice().deviceId, devices.loadOrCreateDevice().deviceId);

    const QByteArray seed = devices.loadOrCreateDevice().keyPair.seed();
    // The seed is looked for in both base64 alphabets and in hex of either case. The base64 forms
    // carry no padding because a padded text contains the unpadded one, so one search finds both.
    const QList<QByteArray> forms{seed.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals),
                                  seed.toBase64(QByteArray::OmitTrailingEquals), seed.toHex(), seed.toHex().toUpper()};
    int files = 0;
    // Hidden has to be named, or the walk would pass over hidden files and a seed kept in one
    // would go unnoticed.
    for (QDirIterator it(home, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        ++files;
        for (const auto& form : forms)
            EXPECT_FALSE(bytes.contains(form)) << f.fileName().toStdString();
    }
    // Without a lower bound the search would also pass on an empty directory, having looked at
    // nothing.
    EXPECT_GE(files, 2); // the preferences and the sealed key
}

TEST_F(GatewayPipelineTest, TimeSyncRefusalsCorrectTheClockWithinLimits)
{
    startGateways(1);
    // Read once, so that all server times below derive from the same second. The tolerances
    // further down absorb the seconds that pass while the cases run.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // serverTime goes into the refusal as raw JSON, which is why the text cases bring their own
    // quotes. The cases mark the limits: 120 s is taken as a number or as text, 1 s is too little
    // to correct and 8 days too much. Text that is no number falls back to the date header, here
    // 150 s behind.
    struct Case {
        const char* name;
        QByteArray serverTime;
        qint64 skew;           // the stand-in's clock, for its "date" header
        qint64 expectedOffset; // 0: not taken
    } cases[] = {
        {"120 s ahead", QByteArray::number(now + 120), 0, 120},
        {"120 s ahead as text", '"' + QByteArray::number(now + 120) + '"', 0, 120},
        {"1 s away", QByteArray::number(now + 1), 0, 0},
        {"8 days away", QByteArray::number(now + 8 * 86400), 0, 0},
        {"not a number: the date header", "\"soon\"", -150, -150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new client for each case, since an offset taken in the case before would still be in
        // force and hide what this one does.
        auto client = makeClient();
        gateway(0).clearLog();
        // Set in every case, also to 0, so that no skew is carried over from another case.
        gateway(0).setClockSkew(c.skew);
        gateway(0).refuseNext(1, Refusal::timeSync, c.serverTime);
        // A server time that is not taken must not lead to a resend: the 401 goes to the caller
        // after one signed send and the offset stays at 0.
        if (c.expectedOffset == 0) {
            const auto e = failureOf<GatewayException>(client->requestJson(u"GET"_s, u"/client/account"_s));
            EXPECT_EQ(e.statusCode(), 401);
            EXPECT_EQ(e.code(), u"TIME_SYNC_REQUIRED"_s);
            EXPECT_EQ(signedSends(gateway(0)), 1);
            EXPECT_EQ(client->clockOffsetSeconds(), 0);
            continue;
        }
        runTask(client->requestJson(u"GET"_s, u"/client/account"_s));
        EXPECT_NEAR(double(client->clockOffsetSeconds()), double(c.expectedOffset), 1.0);
        // The refused request and its resend with the corrected time.
        ASSERT_EQ(signedSends(gateway(0)), 2);
        // The offset alone does not show that it was used. The stamp on the resend does: in the
        // first case it lies about 120 s ahead of the real clock.
        const qint64 stamped = gateway(0).requests().last().header("x-timestamp")->toLongLong();
        EXPECT_NEAR(double(stamped - QDateTime::currentSecsSinceEpoch()), double(c.expectedOffset), 2.0);
        EXPECT_EQ(gateway(0).requests().last().status, 200);
    }
}

TEST_F(GatewayPipelineTest, ReplayedNoncesAreSentAgainTwiceWithNewNonces)
{
    startGateways(1);
    auto client = makeClient();
    runTask(client->requestJson(u"GET"_s, u"/client/account"_s)); // registered
    // Takes the registration and the first request out of the log, so the three sends counted next
    // are the request itself and its two resends.
    gateway(0).clearLog();
    gateway(0).refuseNext(2, Refusal::replayedNonce);
    runTask(client->requestJson(u"GET"_s, u"/client/account"_s));
    EXPECT_EQ(signedSends(gateway(0)), 3);

    // Three refusals use up the first send and both resends, so the third 409 reaches the caller.
    // The log is not cleared here: 3 sends from before and 3 now make 6.
    gateway(0).refuseNext(3, Refusal::replayedNonce);
    const auto e = failureOf<GatewayException>(client->requestJson(u"GET"_s, u"/client/account"_s));
    EXPECT_EQ(e.statusCode(), 409);
    EXPECT_EQ(signedSends(gateway(0)), 6);
    // As many nonces as sends, so each resend was signed anew. A resend with the old nonce would
    // be refused as a replay again.
    EXPECT_EQ(noncesOf(gateway(0)).size(), 6);
}

TEST_F(GatewayPipelineTest, AnUnknownDeviceRegistersAgainAndResends)
{
    startGateways(1);
    auto client = makeClient();
    runTask(client->requestJson(u"GET"_s, u"/client/account"_s));
    // Only the gateway forgets. The client still holds itself registered, so it has to learn of
    // this from the refusal of its next request.
    gateway(0).forgetRegistrations();
    runTask(client->requestJson(u"GET"_s, u"/client/account"_s));
    EXPECT_EQ(gateway(0).count("/client/device/register"), 2);
    // Read from the end, the log must show the 403, then the registration, then the resend that
    // passes. The size is asserted first because the indices count back from it.
    const auto& log = gateway(0).requests();
    ASSERT_GE(log.size(), 3);
    EXPECT_EQ(log[log.size() - 3].status, 403);
    EXPECT_EQ(log[log.size() - 2].path(), "/client/device/register");
    EXPECT_EQ(log.last().status, 200);
}

TEST_F(GatewayPipelineTest, GetsFailOverAndTheFailedBaseUrlCoolsDown)
{
    startGateways(3);
    auto client = makeClient();
    // g0 does answer here, but with a proxy's error page. For a GET that is reason enough to go on
    // to g1.
    gateway(0).setAnswer("/client/invite/records", FakeAnswer::with(502, "<html>Bad Gateway</html>", "text/html"));
    const Json answer = runTask(client->requestJson(u"GET"_s, u"/client/invite/records?current=1"_s));
    EXPECT_EQ(gateway::requireData(answer)["instance"], "g1");

    // g0 is cooling down and is not asked: its count stays at 1 while g1 goes from 1 to 2.
    runTask(client->requestJson(u"GET"_s, u"/client/invite/records"_s));
    EXPECT_EQ(gateway(0).count("/client/invite/records"), 1);
    EXPECT_EQ(gateway(1).count("/client/invite/records"), 2);

    // One second short of ten minutes, g0 must still be passed over; at 601 s below it must be
    // back. advanceMs counts from the real time, so the second value replaces the first and does
    // not add to it.
    advanceMs = 599'000;
    runTask(client->requestJson(u"GET"_s, u"/client/notice"_s));
    EXPECT_EQ(gateway(0).count("/client/notice"), 0);
    // g1 moved the clock offset back by the time the clock was moved on.
    EXPECT_NEAR(double(client->clockOffsetSeconds()), -599.0, 1.0);
    advanceMs = 601'000;
    gateway(0).clearAnswers();
    // Once its cool-down is over, g0 is asked first again, although g1 answered well in the
    // meantime.
    const Json back = runTask(client->requestJson(u"GET"_s, u"/client/notice"_s));
    EXPECT_EQ(gateway::requireData(back)["instance"], "g0");
}

TEST_F(GatewayPipelineTest, WhatMayNotFailOverStaysOnOneBaseUrl)
{
    startGateways(3);
    auto client = makeClient();
    // Registers with g0 beforehand, so that the failures below belong to the orders alone.
    runTask(client->requestJson(u"GET"_s, u"/client/account"_s));

    gateway(0).setAnswer("/client/store/order", FakeAnswer::closing());
    // The connection closes without an answer, so the client cannot know whether the order was
    // placed. Sending it elsewhere could place it twice; the connection failure therefore goes to
    // the caller as it is.
    const auto closed =
        failureOf<RequestException>(client->requestJson(u"POST"_s, u"/client/store/order"_s, Json{{"planId", 1}}));
    EXPECT_EQ(closed.kind(), RequestException::Kind::connection);
    EXPECT_EQ(gateway(0).count("/client/store/order"), 1);

    gateway(0).setAnswer("/client/store/order", FakeAnswer::with(502, "", "text/plain"));
    const auto refused =
        failureOf<GatewayException>(client->requestJson(u"POST"_s, u"/client/store/order"_s, Json{{"planId", 1}}));
    // The 502 has an empty body, so message and code are made from the status alone.
    EXPECT_EQ(refused, GatewayException(u"Gateway request failed (502)"_s, 502, u"UPSTREAM_ERROR"_s));
    // Empty logs mean that the other base URLs did not even get a registration.
    EXPECT_EQ(gateway(1).requests().size() + gateway(2).requests().size(), 0u);
    QSet<QByteArray> orderNonces;
    for (const auto& entry : gateway(0).requests())
        if (entry.path() == "/client/store/order")
            orderNonces.insert(*entry.header("x-nonce"));
    // Two orders by the caller, each sent once and under its own nonce. A hidden resend would
    // raise the count above 2.
    EXPECT_EQ(gateway(0).count("/client/store/order"), 2);
    EXPECT_EQ(orderNonces.size(), 2);
}

// The gateway takes the request and runs it, then the connection closes
// before the answer: nothing may send that request again except the pipeline
// itself, and only where it may fail over (to another base URL, newly signed).
TEST_F(GatewayPipelineTest, ALostAnswerIsNeverSentAgainUnasked)
{
    startGateways(3);
    runTask(makeClient()->requestJson(u"GET"_s, u"/client/warm-up"_s)); // registered with g0
    // The method does not decide this: sign-in is a POST and may fail over, an order or a transfer
    // may not.
    struct Case {
        const char* method;
        const char* path;
        bool failsOver;
    } cases[] = {
        {"POST", "/client/store/order", false},
        {"POST", "/client/invite/transfer", false},
        {"POST", "/client/auth/login", true},
        {"GET", "/client/account", true},
    };
    // Gives the counts of g0, g1 and g2 together, so one comparison shows both where a request
    // went and where it did not.
    auto counts = [&](const QByteArray& path) {
        return std::vector<int>{gateway(0).count(path), gateway(1).count(path), gateway(2).count(path)};
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const QString method = QString::fromLatin1(c.method);
        const QString path = QString::fromLatin1(c.path);
        const std::optional<Json> body =
            QByteArrayView(c.method) == "POST" ? std::optional<Json>(Json{{"x", 1}}) : std::nullopt;
        for (auto& g : gateways) {
            g->clearLog();
            g->setOperationAnswer(c.path, FakeAnswer::closing());
        }
        // Every base URL loses its answers.
        auto client = makeClient();
        // What fails over is tried once on each base URL and ends as a gateway error with no
        // status, since no answer came. What may not stops at g0 and keeps its connection failure.
        if (c.failsOver) {
            const auto e = failureOf<GatewayException>(client->requestJson(method, path, body));
            EXPECT_EQ(e, GatewayException(u"Gateway network unavailable"_s, std::nullopt, u"GATEWAY_NETWORK"_s));
            EXPECT_EQ(counts(c.path), (std::vector<int>{1, 1, 1}));
        } else {
            const auto e = failureOf<RequestException>(client->requestJson(method, path, body));
            EXPECT_EQ(e.kind(), RequestException::Kind::connection);
            EXPECT_EQ(counts(c.path), (std::vector<int>{1, 0, 0}));
        }
        // Only the first does: what may fail over gets its answer from the next.
        for (int i = 0; i < 3; ++i)
            gateway(i).clearLog();
        gateway(1).clearAnswers();
        gateway(2).clearAnswers();
        // The client above has just seen its base URLs fail and could pass over g0. A new one
        // starts with g0, which gives {1, 1, 0} where failing over is allowed.
        auto fresh = makeClient();
        if (c.failsOver) {
            const Json answer = runTask(fresh->requestJson(method, path, body));
            EXPECT_EQ(gateway::requireData(answer)["instance"], "g1");
            EXPECT_EQ(counts(c.path), (std::vector<int>{1, 1, 0}));
        } else {
            failureOf<RequestException>(fresh->requestJson(method, path, body));
            EXPECT_EQ(counts(c.path), (std::vector<int>{1, 0, 0}));
        }
        gateway(0).clearAnswers();
    }
}

// `count` GETs of `path` at once; `whileWaiting` runs once all are asked.
// Gives how many were answered with data.
QCoro::Task<int> getsAtOnce(GatewayClient* client, QString path, int count,
                            std::function<void()> whileWaiting = {})
{
    // A QCoro task starts when it is called and runs to its first suspension, so the whole batch
    // is under way before the first co_await. The client has to outlive them all.
    std::vector<QCoro::Task<Json>> all;
    for (int i = 0; i < count; ++i)
        all.push_back(client->requestJson(u"GET"_s, path));
    // Nothing has been awaited yet, so the callback runs before any answer is counted.
    if (whileWaiting)
        whileWaiting();
    int answered = 0;
    // Awaiting in the order of asking costs no results: a task that ends early keeps its answer. A
    // failed one throws here and ends the count.
    for (auto& task : all)
        answered += (co_await task).contains("data") ? 1 : 0;
    co_return answered;
}

// One TLS handshake serves the requests that follow; a connection the
// gateway ended while it was idle carries no order.
TEST_F(GatewayPipelineTest, ConnectionsAreKeptAndAnEndedOneCarriesNoOrder)
{
    startGateways(1);
    auto client = makeClient();
    const Json order{{"planId", 1}};
    for (int i = 0; i < 5; ++i)
        runTask(client->requestJson(u"GET"_s, u"/client/account"_s));
    runTask(client->requestJson(u"POST"_s, u"/client/store/order"_s, order));
    EXPECT_EQ(gateway(0).acceptedConnections(), 1);
    EXPECT_EQ(gateway(0).requests().size(), 7); // the registration, five reads, the order

    // An idle connection can end with a TLS close notice or without one. In both cases the client
    // must open a new connection and not try the order on the old one.
    for (const bool notice : {true, false}) {
        SCOPED_TRACE(notice ? "with a close notice" : "at once");
        const int before = gateway(0).acceptedConnections();
        gateway(0).clearLog();
        gateway(0).closeConnections(notice);
        // Waits until the gateway has no open connection left, so that the order meets an ended
        // connection and not one that is still closing.
        ASSERT_TRUE(waitUntil([&] { return gateway(0).openConnections() == 0; }));
        runTask(client->requestJson(u"POST"_s, u"/client/store/order"_s, order));
        EXPECT_EQ(gateway(0).count("/client/store/order"), 1);
        EXPECT_EQ(gateway(0).acceptedConnections(), before + 1);
    }

    // Many at once: each sent once, on six connections at most.
    const int before = gateway(0).acceptedConnections();
    gateway(0).clearLog();
    EXPECT_EQ(runTask(getsAtOnce(client.get(), u"/client/account"_s, 200)), 200);
    EXPECT_EQ(gateway(0).count("/client/account"), 200);
    // The last order left one connection open, so at most five new ones make six in all.
    EXPECT_LE(gateway(0).acceptedConnections() - before, 5);
}

// A request that waits for its turn on a connection is signed when it goes
// out, with the time of then.
TEST_F(GatewayPipelineTest, AQueuedRequestIsSignedWhenItGoesOut)
{
    startGateways(1);
    auto client = makeClient();
    // Registers ahead of time, so that the seven requests below do not wait for a registration as
    // well.
    runTask(client->requestJson(u"GET"_s, u"/client/warm-up"_s));
    // Each answer takes 200 ms, long enough to keep six connections busy while the clock is moved
    // for the seventh request.
    gateway(0).setOperationAnswer("/client/slow", FakeAnswer::with(200, R"({"ok":true,"data":{}})").after(200));
    // Seven at once: the seventh waits for a connection while the clock moves.
    EXPECT_EQ(runTask(getsAtOnce(client.get(), u"/client/slow"_s, 7, [this] { advanceMs += 120'000; })), 7);
    std::vector<qint64> stamps;
    for (const auto& entry : gateway(0).requests())
        if (entry.path() == "/client/slow")
            stamps.push_back(entry.header("x-timestamp").value_or("0").toLongLong());
    ASSERT_EQ(stamps.size(), 7u);
    // The log need not be in the order of signing. Sorted, the six early stamps come first, within
    // a second of each other, and the late one is last, at least 120 s on. Signing on asking would
    // have put all seven together.
    std::sort(stamps.begin(), stamps.end());
    EXPECT_LE(stamps[5] - stamps[0], 1);
    EXPECT_GE(stamps[6] - stamps[0], 120);
}

// Served on a thread per connection, the stand-in answers every request
// once, and refuses a signature that does not match as when it serves them
// one after the other.
QCoro::Task<int> tamperedAmongMany(GatewayClient* client, GatewayHttp* http, GatewayHttpRequest tampered, int* status)
{
    std::vector<QCoro::Task<Json>> all;
    for (int i = 0; i < 100; ++i)
        all.push_back(client->requestJson(u"GET"_s, u"/client/account"_s));
    // Sent after the hundred are asked and before any is awaited, so the gateway gets it in the
    // midst of them.
    QCoro::Task<GatewayAnswer> refused = http->send(std::move(tampered));
    int answered = 0;
    for (auto& task : all)
        answered += (co_await task).contains("data") ? 1 : 0;
    *status = (co_await refused).statusCode.value_or(0);
    co_return answered;
}

TEST_F(GatewayPipelineTest, TheStandInChecksManyAtOnceAsOneAfterTheOther)
{
    startGateways(1);
    gateway(0).setConnectionThreads(true);
    auto client = makeClient();
    runTask(client->requestJson(u"GET"_s, u"/client/warm-up"_s));
    const GatewayDevice& device = devices.loadOrCreateDevice();
    // Signed over "{}" but sent below with "{ }". The JSON means the same, yet the signature
    // covers the bytes, so one space is enough for a 401.
    HeaderList signedHeaders = buildSignedHeaders("POST", "/client/x", "{}", device, u"1.0.0"_s,
                                                  QDateTime::currentSecsSinceEpoch(), randomBase64Url());
    signedHeaders.prepend({"User-Agent", "tovra/v1.0.0 Platform/windows"});
    GatewayHttp http(settings());
    int status = 0;
    EXPECT_EQ(runTask(tamperedAmongMany(client.get(), &http,
                                        {"POST", QUrl(gateway(0).baseUrl() + u"/client/x"_s), signedHeaders, "{ }"},
                                        &status)),
              100);
    EXPECT_EQ(status, 401);
    EXPECT_EQ(gateway(0).count("/client/account"), 100);
    // GatewayHttp sends once and hands the 401 back; the resends seen in the other tests come from
    // the client above it.
    EXPECT_EQ(gateway(0).count("/client/x"), 1);
}

TEST_F(GatewayPipelineTest, TimeSyncReadsEveryHttpDateForm)
{
    startGateways(1);
    // The refusal names no server time, which leaves the Date header as the source for the
    // correction.
    const QByteArray refusal =
        R"({"ok":false,"error":{"code":"TIME_SYNC_REQUIRED","message":"request timestamp expired"}})";
    const QDateTime ahead = QDateTime::currentDateTimeUtc().addSecs(120);
    // The three date forms HTTP knows: the current one, the older one with a two-digit year, and
    // that of C's asctime, which names no zone and has to be read as UTC. The C locale keeps day
    // and month names English on any system.
    for (const QString& format :
         {u"ddd, dd MMM yyyy hh:mm:ss 'GMT'"_s, u"dddd, dd-MMM-yy hh:mm:ss 'GMT'"_s, u"ddd MMM d hh:mm:ss yyyy"_s}) {
        const QByteArray date = QLocale::c().toString(ahead, format).toLatin1();
        SCOPED_TRACE(date.toStdString());
        auto client = makeClient();
        FakeAnswer once = FakeAnswer::with(401, refusal).withHeader("Date", date);
        // Used up by the first request, so the resend gets the ordinary answer and the call
        // succeeds.
        once.times = 1;
        gateway(0).setAnswer("/client/account", once);
        runTask(client->requestJson(u"GET"_s, u"/client/account"_s));
        EXPECT_NEAR(double(client->clockOffsetSeconds()), 120.0, 2.0);
    }
}

TEST_F(GatewayPipelineTest, SignInTriesThreeFurtherBaseUrlsAndAllClosingIsNetworkUnavailable)
{
    // One more than sign-in may try: the first base URL and three further ones make four, so g4
    // must stay unasked.
    startGateways(5);
    GatewaySettings s = settings();
    // Each base URL that never answers costs a full timeout, and sign-in waits for four in turn:
    // about 2.4 s at 600 ms.
    s.receiveTimeout = std::chrono::milliseconds(600);
    auto client = makeClient(s, devices);
    for (int i = 0; i < 5; ++i)
        gateway(i).setAnswer("/client/auth/login", FakeAnswer::never());
    const auto e = failureOf<GatewayException>(
        client->requestJson(u"POST"_s, u"/client/auth/login"_s, Json{{"email", "a@b.c"}, {"password", "x"}}));
    EXPECT_EQ(e, GatewayException(u"Gateway network unavailable"_s, std::nullopt, u"GATEWAY_NETWORK"_s));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(gateway(i).count("/client/auth/login"), 1) << i;
    EXPECT_EQ(gateway(4).count("/client/auth/login"), 0);

    advanceMs = 700'000; // all out of cool-down
    for (int i = 0; i < 5; ++i) {
        // The client's clock was moved on by 700 s, so the gateways' clocks follow. Otherwise they
        // could refuse the timestamps before the closing connections come into play.
        gateway(i).setClockSkew(700);
        gateway(i).setAnswer("/client/account", FakeAnswer::closing());
    }
    const auto all = failureOf<GatewayException>(client->requestJson(u"GET"_s, u"/client/account"_s));
    EXPECT_EQ(all, GatewayException(u"Gateway network unavailable"_s, std::nullopt, u"GATEWAY_NETWORK"_s));
}

// `count` posts at once, the i-th of {"n":i} with a content type of the
// caller's own; the data of their answers.
QCoro::Task<std::vector<Json>> postsAtOnce(GatewayClient* client, int count)
{
    std::vector<QCoro::Task<Json>> all;
    // The number goes into both target and body, so a mix-up between two requests shows in either.
    // Answers are collected in the order of asking, so index i belongs to number i.
    for (int i = 0; i < count; ++i)
        all.push_back(client->requestJson(u"POST"_s, u"/client/ticket?n=%1"_s.arg(i), Json{{"n", i}},
                                          {{"Content-Type", "application/json; charset=utf-8"}}));
    std::vector<Json> answers;
    for (auto& task : all)
        answers.push_back(gateway::requireData(co_await task));
    co_return answers;
}

TEST_F(GatewayPipelineTest, BodiesHeadersAndTargetsGoOutAsSigned)
{
    startGateways(1);
    auto client = makeClient();
    // Without a body there must be no content type either, and the signature has to hold for the
    // empty body.
    runTask(client->requestJson(u"POST"_s, u"/client/auth/logout"_s));
    const auto& bare = gateway(0).requests().last();
    EXPECT_EQ(bare.status, 200);
    EXPECT_TRUE(bare.body.isEmpty());
    EXPECT_FALSE(bare.header("content-type"));

    runTask(client->requestJson(u"POST"_s, u"/client/ticket"_s, Json{{"subject", "héllo"}},
                                {{"Content-Type", "application/json; charset=utf-8"}}));
    const auto& typed = gateway(0).requests().last();
    EXPECT_EQ(typed.status, 200);
    // Compared byte for byte: the accented letter goes out as UTF-8 and not as an escape.
    EXPECT_EQ(typed.body, R"({"subject":"héllo"})");
    // Looking the header up once would not reveal a second one. The caller's content type has to
    // take the place of the client's own and not stand beside it; names are compared without
    // regard to case, as HTTP does.
    int contentTypes = 0;
    for (const auto& [name, value] : typed.headers)
        if (name.compare("content-type", Qt::CaseInsensitive) == 0) {
            ++contentTypes;
            EXPECT_EQ(value, "application/json; charset=utf-8");
        }
    EXPECT_EQ(contentTypes, 1);

    // Holds what URL handling likes to rewrite: %20 beside +, an escaped slash, escaped UTF-8 and
    // an empty value. The target is part of what is signed, so any change on the way would break
    // the signature.
    const QString query = u"/client/search?q=a%20b+c&path=x%2Fy&name=%E4%B8%AD%C3%A9&empty="_s;
    const Json echoed = runTask(client->requestJson(u"GET"_s, query));
    EXPECT_EQ(gateway(0).requests().last().target, query.toLatin1());
    EXPECT_EQ(gateway::requireData(echoed)["target"], query.toStdString());

    const GatewayAnswer bytes =
        runTask(client->signedRequest(u"GET"_s, u"/client/echo/bytes"_s, {}, std::nullopt, GatewayResponseType::bytes));
    // std::get throws if the body was decoded to another type, so this also checks that the answer
    // stayed raw bytes.
    EXPECT_EQ(std::get<QByteArray>(bytes.body), "bytes:");

    // A dozen at once, half of them waiting for a connection and signed
    // ahead on a worker: each passes with its own body, target and headers.
    gateway(0).clearLog();
    const std::vector<Json> many = runTask(postsAtOnce(client.get(), 12));
    ASSERT_EQ(many.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(many[i]["body"], R"({"n":)" + std::to_string(i) + "}");
        EXPECT_EQ(many[i]["target"], "/client/ticket?n=" + std::to_string(i));
    }
    QSet<QByteArray> nonces;
    for (const auto& entry : gateway(0).requests()) {
        EXPECT_EQ(entry.status, 200);
        EXPECT_EQ(entry.header("content-type"), "application/json; charset=utf-8");
        nonces.insert(entry.header("x-nonce").value_or(""));
    }
    // The log was cleared after registration, so it holds just the twelve posts and each must
    // bring a nonce of its own.
    EXPECT_EQ(nonces.size(), 12);
}

TEST_F(GatewayPipelineTest, HostileAnswersFailCleanly)
{
    startGateways(1);
    GatewaySettings s = settings();
    // A limit of 1 MiB against the 2 MiB answer below, which must fail on its size.
    s.maxJsonBytes = 1024 * 1024;
    s.receiveTimeout = std::chrono::milliseconds(500);
    auto client = makeClient(s, devices);
    // Builds a new order for each answer. An order does not fail over, so the failure arrives in
    // its own kind: unknown for the size, timeout for silence.
    auto order = [&] { return client->requestJson(u"POST"_s, u"/client/store/order"_s, Json{{"planId", 1}}); };

    gateway(0).setAnswer("/client/store/order", FakeAnswer::with(200, QByteArray(2 * 1024 * 1024, ' ')));
    EXPECT_EQ(failureOf<RequestException>(order()).kind(), RequestException::Kind::unknown);

    // Nested deeper than any answer of the gateway: read as text, not parsed.
    gateway(0).setAnswer("/client/store/order", FakeAnswer::with(409, QByteArray(200'000, '[')));
    // No message can be taken from such a body, so the text is made from the status.
    EXPECT_EQ(failureOf<GatewayException>(order()).message(), u"Gateway request failed (409)"_s);
    gateway(0).setAnswer("/client/store/order", FakeAnswer::with(200, R"({"ok":true,"data":)" + QByteArray(300, '[')));
    // A status of 200 does not make it a success: with a body that cannot be read as JSON, the
    // call still throws and reports the 200.
    EXPECT_EQ(failureOf<GatewayException>(order()).statusCode(), 200);

    gateway(0).setAnswer("/client/store/order", FakeAnswer::never());
    EXPECT_EQ(failureOf<RequestException>(order()).kind(), RequestException::Kind::timeout);

    // A base URL that is no URL fails before anything is sent.
    GatewaySettings broken = settings();
    broken.fallbackBaseUrl = u"https://"_s;
    // With the list empty, the fallback is the one base URL left, and it has a scheme but no host.
    broken.baseUrls.clear();
    auto lost = makeClient(broken, devices);
    EXPECT_EQ(failureOf<GatewayException>(lost->requestJson(u"GET"_s, u"/client/account"_s)).code(),
              u"GATEWAY_NETWORK"_s);
}

// Long answers are decoded on a worker thread: they read as short ones do.
TEST_F(GatewayPipelineTest, LongAnswersAreDecodedAsShortOnes)
{
    startGateways(1);
    GatewayHttp http(settings());
    const qsizetype longer = gatewayBackgroundDecodeBytes + 1;
    const QByteArray longText(longer - 9, 'x');
    // Each case sets either json or text, and that also says which type the decoded body must
    // have. JSON that is nested too deep or does not parse is no error at this level: it comes
    // back whole, as text.
    struct Case {
        const char* name;
        FakeAnswer answer;
        std::optional<Json> json;
        std::optional<QString> text;
    } cases[] = {
        {"short JSON", FakeAnswer::with(200, R"({"a":"x"})"), Json{{"a", "x"}}, std::nullopt},
        {"long JSON", FakeAnswer::with(200, R"({"a":")" + longText + R"("})"), Json{{"a", longText.toStdString()}},
         std::nullopt},
        {"long text", FakeAnswer::text("é" + longText), std::nullopt, u"é"_s + QString::fromLatin1(longText)},
        {"long JSON nested too deep", FakeAnswer::with(200, QByteArray(longer, '[')), std::nullopt,
         QString(longer, u'[')},
        {"long JSON that does not parse", FakeAnswer::with(200, "{" + longText), std::nullopt,
         u"{"_s + QString::fromLatin1(longText)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gateway(0).setAnswer("/long", c.answer);
        // Goes straight to GatewayHttp, unsigned and without the client, so decoding is checked on
        // its own.
        const GatewayAnswer answer = runTask(http.send({"GET", QUrl(gateway(0).baseUrl() + u"/long"_s), {}, {}}));
        if (c.json) {
            // Asserted before std::get, which would throw on the wrong type and hide which case
            // failed.
            ASSERT_TRUE(std::holds_alternative<Json>(answer.body));
            EXPECT_EQ(std::get<Json>(answer.body), *c.json);
        } else {
            ASSERT_TRUE(std::holds_alternative<QString>(answer.body));
            EXPECT_EQ(std::get<QString>(answer.body), *c.text);
        }
    }
}

TEST_F(GatewayPipelineTest, TheStandInRefusesWhatARealGatewayWould)
{
    startGateways(1);
    auto client = makeClient();
    // Registers the device through the client. The requests built by hand below use the same
    // device, so the gateway knows its key.
    runTask(client->requestJson(u"GET"_s, u"/client/account"_s));
    const GatewayDevice& device = devices.loadOrCreateDevice();
    GatewayHttp http(settings());
    // Signs exactly what it sends, so a refusal comes from the argument that was varied. A stamp
    // of 0 stands for now and an empty nonce for a new random one; extra headers are added after
    // signing.
    auto send = [&](QByteArray target, QByteArray body, HeaderList extra = {}, qint64 stamp = 0,
                    QString nonce = QString()) {
        HeaderList headers{{"User-Agent", "tovra/v1.0.0 Platform/windows"}};
        headers += buildSignedHeaders("POST", target, body, device, u"1.0.0"_s,
                                      stamp ? stamp : QDateTime::currentSecsSinceEpoch(),
                                      nonce.isEmpty() ? randomBase64Url() : nonce);
        headers += extra;
        return runTask(http.send({"POST", QUrl(gateway(0).baseUrl() + QString::fromLatin1(target)), headers, body}));
    };
    // The plain case has to pass first, or the refusals below would prove nothing.
    EXPECT_EQ(send("/client/x", "{}").statusCode, 200);
    // Signed over another body or target.
    HeaderList signedHeaders = buildSignedHeaders("POST", "/client/x", "{}", device, u"1.0.0"_s,
                                                  QDateTime::currentSecsSinceEpoch(), randomBase64Url());
    signedHeaders.prepend({"User-Agent", "tovra/v1.0.0 Platform/windows"});
    const GatewayAnswer tampered =
        runTask(http.send({"POST", QUrl(gateway(0).baseUrl() + u"/client/x"_s), signedHeaders, "{ }"}));
    EXPECT_EQ(tampered.statusCode, 401);
    // A stale timestamp gives 401 as well, so the message is needed to tell that the signature was
    // the reason.
    EXPECT_EQ(gateway::errorMessage(tampered), u"invalid signature"_s);
    // Correctly signed but 400 s old: a valid signature does not make up for the age of the
    // request.
    EXPECT_EQ(send("/client/x", "{}", {}, QDateTime::currentSecsSinceEpoch() - 400).statusCode, 401);
    const QString nonce = randomBase64Url();
    EXPECT_EQ(send("/client/x", "{}", {}, 0, nonce).statusCode, 200);
    // Signed afresh and valid in itself; the nonce seen one request earlier is what turns the 200
    // into a 409.
    EXPECT_EQ(send("/client/x", "{}", {}, 0, nonce).statusCode, 409);

    // Registration: the four keys in order.
    const QByteArray outOfOrder =
        R"({"publicKeyPem":"x","deviceId":"AAAAAAAAAAAAAAAAAAAAAAAA","platform":"windows","appVersion":"1"})";
    const GatewayAnswer reg = runTask(http.send({"POST",
                                                 QUrl(gateway(0).baseUrl() + u"/client/device/register"_s),
                                                 {{"Content-Type", "application/json"}},
                                                 outOfOrder}));
    EXPECT_EQ(reg.statusCode, 400);
}

} // namespace
} // namespace tovra::test
