#include "network/http_exchange.h"

#include "network/http_connection_pool.h"

#include "support/run_task.h"
#include "support/stand_in_proxy.h"
#include "support/test_tls.h"
#include "support/unpinned_test_tls.h"
#include "support/wait_until.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace tovra::test {
namespace {

// What a hostile or broken server does after it has read a request: write
// bytes, wait, close. Steps run in order.
struct Step {
    QByteArray bytes;
    int waitMs = 0; // before the bytes
    bool close = false;
};

QList<Step> say(QByteArray bytes) { return {Step{std::move(bytes)}}; }
QList<Step> sayAndClose(QByteArray bytes) { return {Step{std::move(bytes)}, Step{{}, 0, true}}; }
// The bytes in pieces of `size`, `waitMs` apart.
QList<Step> trickle(const QByteArray& bytes, int size, int waitMs)
{
    QList<Step> steps;
    for (qsizetype i = 0; i < bytes.size(); i += size)
        steps.append(Step{bytes.mid(i, size), waitMs});
    return steps;
}

struct WholeRequest {
    QByteArray head; // without the blank line that ends it
    QByteArray body;
};

// The request the buffer holds (head and Content-Length body), once all of it
// has come; the buffer is emptied then.
std::optional<WholeRequest> takeRequest(QByteArray& buffer)
{
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    qsizetype length = 0;
    for (const QByteArray& line : buffer.left(end).split('\n'))
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    if (buffer.size() < end + 4 + length)
        return std::nullopt;
    WholeRequest request{buffer.left(end), buffer.mid(end + 4, length)};
    buffer.clear();
    return request;
}

// Reads requests (head and Content-Length body) and plays the script on the
// connection after each (`later` after all but the first, when given).
// Counts connections and requests, keeps the heads.
class ScriptedServer : public QObject {
public:
    explicit ScriptedServer(QList<Step> script, std::optional<QSslConfiguration> tls = std::nullopt)
        : script_(std::move(script))
    {
        if (tls) {
            auto server = std::make_unique<QSslServer>();
            server->setSslConfiguration(*tls);
            server_ = std::move(server);
        } else {
            server_ = std::make_unique<QTcpServer>();
        }
        server_->listen(QHostAddress::LocalHost);
        connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = server_->nextPendingConnection()) {
                socket->setParent(this);
                ++connections;
                maxOpen = std::max(maxOpen, ++open_);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onData(socket); });
                connect(socket, &QTcpSocket::disconnected, this, [this] { --open_; });
            }
        });
    }
    quint16 port() const { return server_->serverPort(); }
    QUrl url(const QString& path = u"/x"_s) const
    {
        const bool tls = qobject_cast<QSslServer*>(server_.get()) != nullptr;
        return QUrl(u"%1://127.0.0.1:%2%3"_s.arg(tls ? u"https"_s : u"http"_s).arg(port()).arg(path));
    }

    int connections = 0;
    int maxOpen = 0; // connections open at once
    QList<QByteArray> heads;
    QList<QByteArray> bodies;
    std::optional<QList<Step>> later;

    // Ends every connection now, as a server ends idle ones: with a TLS
    // close notice and the end of the stream (sent from the event loop), or
    // at once without either.
    void closeAll(bool notice)
    {
        for (QTcpSocket* socket : findChildren<QTcpSocket*>()) {
            if (notice)
                socket->disconnectFromHost();
            else
                socket->abort();
        }
    }

private:
    void onData(QTcpSocket* socket)
    {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const std::optional<WholeRequest> request = takeRequest(buffer);
        if (!request)
            return;
        heads.append(request->head);
        bodies.append(request->body);
        play(socket, heads.size() > 1 && later ? *later : script_, 0);
    }

    void play(QTcpSocket* socket, const QList<Step>& script, qsizetype step)
    {
        QPointer<QTcpSocket> alive(socket);
        if (step >= script.size() || !alive)
            return;
        const Step& s = script[step];
        QTimer::singleShot(s.waitMs, this, [this, alive, script, step, s] {
            if (!alive)
                return;
            if (s.close) {
                alive->disconnectFromHost();
                return;
            }
            alive->write(s.bytes);
            play(alive, script, step + 1);
        });
    }

    QList<Step> script_;
    int open_ = 0;
    std::unique_ptr<QTcpServer> server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

HttpExchangeOptions shortLimits()
{
    HttpExchangeOptions options;
    options.limits.connectTimeout = std::chrono::milliseconds(2000);
    options.limits.receiveTimeout = std::chrono::milliseconds(400);
    options.limits.maxHeadBytes = 1024;
    options.limits.maxBodyBytes = 64;
    options.tls.setCaCertificates(options.tls.caCertificates() + QList{testTlsCertificate()});
    return options;
}

using Kind = RequestException::Kind;

struct Outcome {
    std::optional<HttpExchangeAnswer> answer;
    std::optional<RequestException> failure;
};

Outcome exchange(HttpExchangeRequest request, HttpExchangeOptions options = shortLimits())
{
    try {
        return {runTask(httpExchange(std::move(request), std::move(options))), std::nullopt};
    } catch (const RequestException& e) {
        return {std::nullopt, e};
    }
}

Outcome get(const ScriptedServer& server, HttpExchangeOptions options = shortLimits())
{
    return exchange({"GET", server.url(), {}, {}}, std::move(options));
}

const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                           "5;name=value\r\nhello\r\n6 \r\n world\r\n0\r\nX-Trailer: t\r\n\r\n";

TEST(HttpExchange, AnswersWhateverTheirFraming)
{
    struct Case {
        const char* name;
        QList<Step> script;
        int status;
        QByteArray body;
    } cases[] = {
        {"length", say("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"), 200, "hello"},
        {"length in one header twice", say("HTTP/1.1 200 OK\r\nContent-Length: 2, 2\r\n\r\nok"), 200, "ok"},
        {"bytes past the length", say("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokEXTRA"), 200, "ok"},
        {"chunks, extensions and trailers", say(chunked), 200, "hello world"},
        {"chunks a byte at a time", trickle(chunked, 1, 0), 200, "hello world"},
        {"chunked wins over a length",
         say("HTTP/1.1 200 OK\r\nContent-Length: 99\r\nTransfer-Encoding: Chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n"), 200,
         "ok"},
        {"until the connection closes", sayAndClose("HTTP/1.1 200 OK\r\n\r\nall of it"), 200, "all of it"},
        {"bare line feeds", say("HTTP/1.1 404 Not Found\nContent-Length: 2\n\nno"), 404, "no"},
        {"an interim answer first",
         say("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok"), 201, "ok"},
        {"no content", say("HTTP/1.1 204 No Content\r\n\r\n"), 204, ""},
        {"a redirect is an answer", say("HTTP/1.1 302 Found\r\nLocation: /y\r\nContent-Length: 0\r\n\r\n"), 302, ""},
        {"status without reason", say("HTTP/1.0 503\r\nContent-Length: 0\r\n\r\n"), 503, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(c.script);
        // Framing, not time: a byte at a time is a hundred turns of a
        // server in this thread, which a slow build may not fit in the
        // short limit.
        HttpExchangeOptions roomy = shortLimits();
        roomy.limits.receiveTimeout = std::chrono::milliseconds(10000);
        const Outcome out = get(server, std::move(roomy));
        ASSERT_TRUE(out.answer) << out.failure->text().toStdString();
        EXPECT_EQ(out.answer->statusCode, c.status);
        EXPECT_EQ(out.answer->body, c.body);
        EXPECT_EQ(server.connections, 1);
        EXPECT_EQ(server.heads.size(), 1);
    }
    ScriptedServer server(say("HTTP/1.1 200 OK\r\nX-One: a\r\nx-two:  b c \r\nContent-Length: 0\r\n\r\n"));
    const Outcome out = get(server);
    ASSERT_TRUE(out.answer);
    EXPECT_EQ(out.answer->headers,
              (QList<QNetworkReply::RawHeaderPair>{{"X-One", "a"}, {"x-two", "b c"}, {"Content-Length", "0"}}));
}

// A connection reads only so far ahead of its reader; an answer many times
// that, written by the server at once, still arrives whole however it is
// framed, in the clear and over TLS.
TEST(HttpExchange, ALargeAnswerArrivesWholeThroughTheBoundedReadAhead)
{
    QByteArray body(8 * 1024 * 1024, 'x');
    for (qsizetype i = 0; i < body.size(); i += 4096)
        body[i] = char('a' + (i / 4096) % 26);
    const QByteArray length = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    const QByteArray chunk = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                             + QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n";
    // Chunks of every size from a byte up, with extensions, written in
    // pieces of a size prime to theirs: the reads end inside sizes, line
    // ends and data, and the pieces come back in their order.
    QByteArray manyChunks = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (qsizetype at = 0, size = 1; at < body.size(); at += size, size = size * 3 + 1)
        manyChunks += QByteArray::number(std::min(size, body.size() - at), 16) + ";n=" + QByteArray::number(at) + "\r\n"
                      + body.mid(at, size) + "\r\n";
    manyChunks += "0\r\nX-Trailer: t\r\n\r\n";
    struct Case {
        const char* name;
        QList<Step> script;
    };
    const Case cases[] = {
        {"length", say(length + body)},
        {"one chunk", say(chunk)},
        {"until the connection closes", sayAndClose("HTTP/1.1 200 OK\r\n\r\n" + body)},
        {"many chunks cut anywhere", trickle(manyChunks, 65537, 0)},
        {"a head cut in its lines", trickle(length + body, 7, 0).mid(0, 12) + say((length + body).mid(84))},
    };
    for (const bool tls : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (tls ? " over TLS" : ""));
            ScriptedServer server(c.script, tls ? std::optional(testTlsServerConfiguration()) : std::nullopt);
            HttpExchangeOptions roomy = shortLimits();
            roomy.limits.receiveTimeout = std::chrono::milliseconds(20000);
            roomy.limits.maxBodyBytes = body.size();
            const Outcome out = get(server, std::move(roomy));
            ASSERT_TRUE(out.answer) << out.failure->text().toStdString();
            EXPECT_TRUE(out.answer->body == body) << out.answer->body.size();
        }
    }
}

TEST(HttpExchange, HostileAndBrokenServersFailOnceAndCleanly)
{
    struct Case {
        const char* name;
        QList<Step> script;
        Kind kind;
    } cases[] = {
        // Lost answers: the request is not written again.
        {"closed without an answer", {Step{{}, 0, true}}, Kind::connection},
        {"closed in the head", sayAndClose("HTTP/1.1 200 OK\r\nContent-"), Kind::connection},
        {"closed in the body", sayAndClose("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello"), Kind::connection},
        {"closed in a chunk", sayAndClose("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel"),
         Kind::connection},
        {"closed before the last chunk",
         sayAndClose("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n"), Kind::connection},
        // Time: the receive limit is a total, however the bytes trickle.
        {"never answers", {}, Kind::timeout},
        {"head never ends", say("HTTP/1.1 200 OK\r\n"), Kind::timeout},
        {"trickles", trickle("HTTP/1.1 200 OK\r\nContent-Length: 30\r\n\r\n" + QByteArray(30, 'x'), 1, 25),
         Kind::timeout},
        // Sizes.
        {"head too large", say("HTTP/1.1 200 OK\r\nX-Big: " + QByteArray(2000, 'a')), Kind::unknown},
        {"endless interim answers", say(QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(100)), Kind::unknown},
        {"length over the limit", say("HTTP/1.1 200 OK\r\nContent-Length: 65\r\n\r\n"), Kind::unknown},
        {"length beyond any number", say("HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n"),
         Kind::unknown},
        {"chunks over the limit",
         say("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n28\r\n" + QByteArray(40, 'x') + "\r\n28\r\n"),
         Kind::unknown},
        {"until close over the limit", say("HTTP/1.1 200 OK\r\n\r\n" + QByteArray(65, 'x')), Kind::unknown},
        {"chunk size line without end",
         say("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;" + QByteArray(5000, 'e')), Kind::unknown},
        // Framing that cannot be read.
        {"chunk size not hex", say("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"), Kind::unknown},
        {"chunk size negative", say("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-1\r\n"), Kind::unknown},
        {"chunk size empty", say("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n\r\n"), Kind::unknown},
        {"chunk size with 0x", say("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0x5\r\n"), Kind::unknown},
        {"chunk size overflowing", say("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10000000000000001\r\n"),
         Kind::unknown},
        {"chunk size then junk", say("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5 5\r\n"), Kind::unknown},
        {"chunk longer than its size",
         say("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhelloX\r\n0\r\n\r\n"), Kind::unknown},
        {"lengths that differ", say("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nok"),
         Kind::unknown},
        {"length not a number", say("HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n"), Kind::unknown},
        {"coding not asked for", say("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n"), Kind::unknown},
        {"not HTTP/1", say("HTTP/2 200\r\n\r\n"), Kind::unknown},
        {"not HTTP at all", say("SSH-2.0-server\r\n"), Kind::unknown},
        {"status of four digits", say("HTTP/1.1 2000 OK\r\n\r\n"), Kind::unknown},
        {"folded header", say("HTTP/1.1 200 OK\r\nA: b\r\n c\r\nContent-Length: 0\r\n\r\n"), Kind::unknown},
        {"space before the colon", say("HTTP/1.1 200 OK\r\nContent-Length : 0\r\n\r\n"), Kind::unknown},
        {"switching protocols unasked", say("HTTP/1.1 101 Switching Protocols\r\n\r\n"), Kind::unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(c.script);
        const Outcome out = get(server);
        ASSERT_TRUE(out.failure) << "answered " << out.answer->statusCode;
        EXPECT_EQ(out.failure->kind(), c.kind) << out.failure->text().toStdString();
        EXPECT_EQ(server.connections, 1);
        EXPECT_EQ(server.heads.size(), 1);
        // Texts name the URL without its query.
        EXPECT_TRUE(out.failure->text().contains(u"127.0.0.1"_s)) << out.failure->text().toStdString();
    }
}

TEST(HttpExchange, WritesTheRequestOnceWithItsOwnFraming)
{
    ScriptedServer server(say("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"));
    const QUrl url(u"http://127.0.0.1:%1/a/b?q=1%20x&r=%E4%B8%AD#frag"_s.arg(server.port()));
    ASSERT_TRUE(
        exchange(
            {"POST", url, {{"X-First", "1"}, {"Host", "evil"}, {"Content-Length", "9"}, {"X-Last", "2"}}, "{\"a\":1}"})
            .answer);
    ASSERT_TRUE(exchange({"POST", url, {}, {}}).answer);
    ASSERT_TRUE(exchange({"GET", server.url(u""_s), {}, {}}).answer);
    ASSERT_EQ(server.heads.size(), 3);
    const QByteArray port = QByteArray::number(server.port());
    EXPECT_EQ(server.heads[0], "POST /a/b?q=1%20x&r=%E4%B8%AD HTTP/1.1\r\nHost: 127.0.0.1:" + port
                                   + "\r\nX-First: 1\r\nX-Last: 2\r\nContent-Length: 7\r\nConnection: close");
    EXPECT_EQ(server.bodies[0], "{\"a\":1}");
    EXPECT_EQ(server.heads[1], "POST /a/b?q=1%20x&r=%E4%B8%AD HTTP/1.1\r\nHost: 127.0.0.1:" + port
                                   + "\r\nContent-Length: 0\r\nConnection: close");
    EXPECT_EQ(server.heads[2], "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nConnection: close");

    // What cannot go on the wire as it is never leaves.
    for (const HttpExchangeRequest& bad : {
             HttpExchangeRequest{"GET", url, {{"Authorization", "Bearer x\r\nX-Injected: 1"}}, {}},
             HttpExchangeRequest{"GET", url, {{"Bad Name", "1"}}, {}},
             HttpExchangeRequest{"GET /x HTTP/1.1\r\n", url, {}, {}},
             HttpExchangeRequest{"GET", QUrl(u"ftp://127.0.0.1/x"_s), {}, {}},
             HttpExchangeRequest{"GET", QUrl(u"https:///x"_s), {}, {}},
         }) {
        const Outcome out = exchange(bad);
        ASSERT_TRUE(out.failure);
        EXPECT_EQ(out.failure->kind(), Kind::unknown);
    }
    EXPECT_EQ(server.connections, 3);
}

TEST(HttpExchange, ConnectingHasItsOwnTotalLimit)
{
    // Accepts, then never speaks TLS: the handshake waits out the limit.
    ScriptedServer silent({});
    HttpExchangeOptions options = shortLimits();
    options.limits.connectTimeout = std::chrono::milliseconds(300);
    options.limits.receiveTimeout = std::chrono::milliseconds(60'000);
    QUrl url = silent.url();
    url.setScheme(u"https"_s);
    Outcome out = exchange({"GET", url, {}, {}}, options);
    ASSERT_TRUE(out.failure);
    EXPECT_EQ(out.failure->kind(), Kind::timeout);
    EXPECT_TRUE(silent.heads.isEmpty());

    // A port nobody listens on.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    out = exchange({"GET", QUrl(u"http://127.0.0.1:%1/"_s.arg(closedPort)), {}, {}});
    ASSERT_TRUE(out.failure);
    EXPECT_EQ(out.failure->kind(), Kind::connection);
}

TEST(HttpExchange, TlsPeersAreCheckedBeforeAnythingIsWritten)
{
    ScriptedServer server(say("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"), testTlsServerConfiguration());
    EXPECT_EQ(get(server).answer->body, "ok");

    HttpExchangeOptions refusing = shortLimits();
    QSslCertificate seen;
    refusing.acceptPeer = [&seen](const QSslCertificate& leaf) {
        seen = leaf;
        return false;
    };
    Outcome out = get(server, refusing);
    ASSERT_TRUE(out.failure);
    EXPECT_EQ(out.failure->kind(), Kind::certificate);
    EXPECT_EQ(seen, testTlsCertificate());

    // A certificate no trusted CA signed.
    ScriptedServer stranger(say("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"), unpinnedTlsServerConfiguration());
    out = get(stranger);
    ASSERT_TRUE(out.failure);
    EXPECT_EQ(out.failure->kind(), Kind::certificate);
    EXPECT_EQ(server.heads.size(), 1);
    EXPECT_TRUE(stranger.heads.isEmpty());
}

QCoro::Task<int> statusInTurn(std::shared_ptr<HttpConnectionGate> gate, QUrl url)
{
    HttpConnectionGate::Turn turn(gate, HttpConnectionGate::originOf(url));
    HttpConnectionGate::Turn::Wait waiting = turn.wait();
    co_await waiting;
    QCoro::Task<HttpExchangeAnswer> exchange = httpExchange({"GET", url, {}, {}}, shortLimits());
    const HttpExchangeAnswer answer = co_await exchange;
    co_return answer.statusCode;
}

QCoro::Task<int> burst(std::shared_ptr<HttpConnectionGate> gate, QUrl url, int count)
{
    std::vector<QCoro::Task<int>> all;
    for (int i = 0; i < count; ++i)
        all.push_back(statusInTurn(gate, url));
    int answered = 0;
    for (auto& task : all)
        answered += (co_await task) == 200 ? 1 : 0;
    co_return answered;
}

TEST(HttpExchange, AGateKeepsABurstToSixConnectionsAtOnce)
{
    ScriptedServer server({Step{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", 20}, Step{{}, 0, true}});
    auto gate = std::make_shared<HttpConnectionGate>(6);
    EXPECT_EQ(runTask(burst(gate, server.url(), 20)), 20);
    EXPECT_EQ(server.connections, 20);
    EXPECT_LE(server.maxOpen, 6);
    EXPECT_GE(server.maxOpen, 2);
}

TEST(HttpExchange, GoesThroughTheChosenProxy)
{
    ScriptedServer server(say("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"), testTlsServerConfiguration());
    StandInProxy proxy;
    HttpExchangeOptions options = shortLimits();
    options.proxy = QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, proxy.port());
    const Outcome out = get(server, options);
    ASSERT_TRUE(out.answer) << out.failure->text().toStdString();
    EXPECT_EQ(out.answer->body, "ok");
    ASSERT_EQ(proxy.lines.size(), 1);
    EXPECT_EQ(proxy.lines[0], "CONNECT 127.0.0.1:" + QByteArray::number(server.port()) + " HTTP/1.1");
    EXPECT_EQ(server.heads.size(), 1);
}

// A proxy that refuses the tunnel is asked once for one exchange, and the
// failure says that the proxy refused, for a web address in clear text and
// over TLS alike.
TEST(HttpExchange, AProxyThatRefusesTheTunnelIsAskedOnceAndNamedInTheFailure)
{
    struct Case {
        const char* name;
        QByteArray answer;
        QNetworkReply::NetworkError error;
    } cases[] = {
        {"forbidden", "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n",
         QNetworkReply::ProxyConnectionRefusedError},
        {"forbidden, closing", "HTTP/1.1 403 Forbidden\r\nConnection: close\r\nContent-Length: 0\r\n\r\n",
         QNetworkReply::ProxyConnectionRefusedError},
        {"method not allowed", "HTTP/1.0 405 Method Not Allowed\r\n\r\n", QNetworkReply::ProxyConnectionRefusedError},
        {"credentials asked",
         "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"p\"\r\n"
         "Content-Length: 0\r\n\r\n",
         QNetworkReply::ProxyAuthenticationRequiredError},
        {"credentials asked, closing",
         "HTTP/1.1 407 Proxy Authentication Required\r\n"
         "Proxy-Authenticate: Basic realm=\"p\"\r\nConnection: close\r\nContent-Length: 0\r\n\r\n",
         QNetworkReply::ProxyAuthenticationRequiredError},
        {"credentials asked, HTTP/1.0",
         "HTTP/1.0 407 Proxy Authentication Required\r\n"
         "Proxy-Authenticate: Basic realm=\"p\"\r\n\r\n",
         QNetworkReply::ProxyAuthenticationRequiredError},
    };
    for (const Case& c : cases) {
        for (const char* scheme : {"http", "https"}) {
            SCOPED_TRACE(std::string(c.name) + " for " + scheme);
            ScriptedServer proxy(sayAndClose(c.answer));
            HttpExchangeOptions options = shortLimits();
            options.proxy = QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, proxy.port());
            const QUrl target(QString::fromLatin1(scheme) + u"://127.0.0.1:9/x?token=secret"_s);
            const Outcome out = exchange({"GET", target, {}, {}}, options);
            // Whatever Qt does after the answer has had its time.
            waitUntil([] { return false; }, std::chrono::milliseconds(300));
            ASSERT_TRUE(out.failure) << "answered " << out.answer->statusCode;
            EXPECT_EQ(out.failure->networkError(), c.error) << out.failure->text().toStdString();
            EXPECT_TRUE(out.failure->text().contains(u"proxy refused"_s)) << out.failure->text().toStdString();
            EXPECT_FALSE(out.failure->text().contains(u"secret"_s)) << out.failure->text().toStdString();
            EXPECT_EQ(proxy.connections, 1);
            ASSERT_FALSE(proxy.heads.isEmpty());
            EXPECT_EQ(proxy.heads.size(), 1);
            EXPECT_TRUE(proxy.heads[0].startsWith("CONNECT 127.0.0.1:9 ")) << proxy.heads[0].toStdString();
        }
    }
}

const QByteArray okAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

// The client's own limits, for tests that count connections rather than
// time: a loaded machine (under the sanitizers, with the server in the same
// thread) may keep one answer of many longer than the short limits allow.
HttpExchangeOptions patientLimits()
{
    HttpExchangeOptions options = shortLimits();
    options.limits.connectTimeout = HttpExchangeLimits{}.connectTimeout;
    options.limits.receiveTimeout = HttpExchangeLimits{}.receiveTimeout;
    return options;
}

// A read when `repeatable`, else an order that must not be sent twice.
Outcome pooled(const std::shared_ptr<HttpConnectionPool>& pool, const ScriptedServer& server, bool repeatable,
               HttpExchangeOptions options = shortLimits())
{
    HttpExchangeRequest request{repeatable ? "GET" : "POST", server.url(), {}, repeatable ? "" : "{}", repeatable};
    try {
        return {runTask(pool->exchange(std::move(request), std::move(options))), std::nullopt};
    } catch (const RequestException& e) {
        return {std::nullopt, e};
    }
}

QCoro::Task<int> pooledBurst(std::shared_ptr<HttpConnectionPool> pool, QUrl url, int count)
{
    std::vector<QCoro::Task<HttpExchangeAnswer>> all;
    for (int i = 0; i < count; ++i)
        all.push_back(pool->exchange({"GET", url, {}, {}, true}, patientLimits()));
    int answered = 0;
    for (auto& task : all)
        answered += (co_await task).statusCode == 200 ? 1 : 0;
    co_return answered;
}

TEST(HttpConnectionPool, KeepsItsConnectionsForTheRequestsThatFollow)
{
    ScriptedServer server(say(okAnswer), testTlsServerConfiguration());
    auto pool = std::make_shared<HttpConnectionPool>();
    for (int i = 0; i < 10; ++i) {
        const Outcome out = pooled(pool, server, i % 2 == 0, patientLimits());
        ASSERT_TRUE(out.answer) << out.failure->text().toStdString();
        EXPECT_EQ(out.answer->body, "ok");
    }
    EXPECT_EQ(server.connections, 1); // one TLS handshake for all
    ASSERT_EQ(server.heads.size(), 10);
    EXPECT_FALSE(server.heads[1].contains("Connection:"));
    EXPECT_EQ(pool->idleConnections(), 1);

    // Many at once, twenty for each place: each sent once, on six
    // connections at most.
    EXPECT_EQ(runTask(pooledBurst(pool, server.url(), 120)), 120);
    EXPECT_EQ(server.heads.size(), 130);
    EXPECT_LE(server.connections, 6);
    EXPECT_LE(server.maxOpen, 6);
    EXPECT_LE(pool->idleConnections(), 6);
}

// An answer resumes its request straight from the socket's signal; a pool
// its owner let go of meanwhile ends after that signal, not inside it.
TEST(HttpConnectionPool, ItsOwnerMayLetGoOfItWhileARequestIsUnderWay)
{
    ScriptedServer server(say(okAnswer), testTlsServerConfiguration());
    auto pool = std::make_shared<HttpConnectionPool>();
    const std::weak_ptr<HttpConnectionPool> held = pool;
    QCoro::Task<HttpExchangeAnswer> running = pool->exchange({"GET", server.url(), {}, {}, true}, shortLimits());
    pool.reset();
    EXPECT_EQ(runTask(std::move(running)).body, "ok");
    EXPECT_TRUE(waitUntil([&] { return held.expired(); }));
}

TEST(HttpConnectionPool, AConnectionTheServerEndedWhileIdleCarriesNothing)
{
    const auto stray = [](ScriptedServer& server) {
        for (QTcpSocket* socket : server.findChildren<QTcpSocket*>()) {
            socket->write("HTTP/1.1 408 Request Timeout\r\nContent-Length: 0\r\n\r\n");
            socket->flush();
        }
    };
    struct Case {
        const char* name;
        std::function<void(ScriptedServer&)> end;
        // Whether the client's event loop runs before the next request.
        bool seen;
    } cases[] = {
        {"a close notice", [](ScriptedServer& s) { s.closeAll(true); }, true},
        {"ended at once, not yet seen", [](ScriptedServer& s) { s.closeAll(false); }, false},
        {"an answer nobody asked for", stray, true},
        {"an answer nobody asked for, not yet seen", stray, false},
    };
    for (const Case& c : cases)
        for (const bool repeatable : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (repeatable ? ", a read" : ", an order"));
            ScriptedServer server(say(okAnswer), testTlsServerConfiguration());
            auto pool = std::make_shared<HttpConnectionPool>();
            ASSERT_TRUE(pooled(pool, server, true).answer);
            ASSERT_EQ(pool->idleConnections(), 1);
            c.end(server);
            if (c.seen) {
                EXPECT_TRUE(waitUntil([&] { return pool->idleConnections() == 0; }));
            }
            const Outcome out = pooled(pool, server, repeatable);
            ASSERT_TRUE(out.answer) << out.failure->text().toStdString();
            EXPECT_EQ(server.heads.size(), 2);
            EXPECT_EQ(server.connections, 2);
        }
}

TEST(HttpConnectionPool, WhatMustNotRepeatGoesOnlyOnAConnectionThatJustAnswered)
{
    ScriptedServer server(say(okAnswer), testTlsServerConfiguration());
    HttpConnectionPoolLimits limits;
    limits.sureOpenFor = std::chrono::milliseconds(200);
    auto pool = std::make_shared<HttpConnectionPool>(limits);
    ASSERT_TRUE(pooled(pool, server, true).answer);
    QTest::qWait(300);
    // Idle for longer: an order takes a new connection, a read the kept one.
    ASSERT_TRUE(pooled(pool, server, false).answer);
    EXPECT_EQ(server.connections, 2);
    ASSERT_TRUE(pooled(pool, server, false).answer);
    ASSERT_TRUE(pooled(pool, server, true).answer);
    EXPECT_EQ(server.connections, 2);
    EXPECT_EQ(pool->idleConnections(), 2);
    EXPECT_EQ(server.heads.size(), 4);

    // Idle connections end after their time.
    HttpConnectionPoolLimits brief;
    brief.idleTimeout = std::chrono::milliseconds(100);
    auto shortLived = std::make_shared<HttpConnectionPool>(brief);
    ASSERT_TRUE(pooled(shortLived, server, true).answer);
    EXPECT_EQ(shortLived->idleConnections(), 1);
    EXPECT_TRUE(waitUntil([&] { return shortLived->idleConnections() == 0; }, std::chrono::seconds(5)));
}

TEST(HttpConnectionPool, AnAnswerThatCannotBeFollowedEndsItsConnection)
{
    struct Case {
        const char* name;
        QList<Step> first;  // the server's answer to the first request
        QList<Step> second; // ... and to the second, an order
        bool firstAnswered;
        bool secondAnswered;
        int connections;
    } cases[] = {
        {"a whole answer", say(okAnswer), say(okAnswer), true, true, 1},
        // Read and closed without an answer: the order went out once, on the
        // kept connection, and is not sent again on another.
        {"the order read, then closed", say(okAnswer), {Step{{}, 0, true}}, true, false, 1},
        {"malformed", say("HTTP/1.1 200 OK\r\nContent-Length: x\r\n\r\nok"), say(okAnswer), false, true, 2},
        {"over the size limit", say("HTTP/1.1 200 OK\r\nContent-Length: 65\r\n\r\n" + QByteArray(65, 'x')),
         say(okAnswer), false, true, 2},
        {"head over the size limit", say("HTTP/1.1 200 OK\r\nX-Big: " + QByteArray(2000, 'a') + "\r\n\r\n"),
         say(okAnswer), false, true, 2},
        {"bytes past the answer", say("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokHTTP/1.1 200 OK\r\n"),
         say(okAnswer), true, true, 2},
        {"the server asks to close", say("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok"),
         say(okAnswer), true, true, 2},
        {"HTTP/1.0", say("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok"), say(okAnswer), true, true, 2},
        {"timed out", {}, say(okAnswer), false, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(c.first, testTlsServerConfiguration());
        server.later = c.second;
        auto pool = std::make_shared<HttpConnectionPool>();
        EXPECT_EQ(pooled(pool, server, true).answer.has_value(), c.firstAnswered);
        const Outcome out = pooled(pool, server, false);
        EXPECT_EQ(out.answer.has_value(), c.secondAnswered);
        if (out.failure) {
            EXPECT_EQ(out.failure->kind(), Kind::connection);
        }
        EXPECT_EQ(server.heads.size(), 2);
        EXPECT_EQ(server.connections, c.connections);
    }
}

// Each request's outcome: its status, or the text of its failure.
QCoro::Task<QStringList> allAtOnce(std::shared_ptr<HttpConnectionPool> pool, std::vector<HttpExchangeRequest> requests)
{
    std::vector<QCoro::Task<HttpExchangeAnswer>> running;
    for (HttpExchangeRequest& request : requests)
        running.push_back(pool->exchange(std::move(request), shortLimits()));
    QStringList outcomes;
    for (auto& task : running) {
        try {
            outcomes.append(QString::number((co_await task).statusCode));
        } catch (const RequestException& e) {
            outcomes.append(e.text());
        }
    }
    co_return outcomes;
}

// Headers that must be fresh on the wire are made once, when the request's
// turn comes; one whose headers cannot be made fails unsent and passes its
// turn on.
TEST(HttpConnectionPool, FreshHeadersAreMadeWhenTheTurnComes)
{
    ScriptedServer server(say(okAnswer), testTlsServerConfiguration());
    HttpConnectionPoolLimits limits;
    limits.perOrigin = 1;
    auto pool = std::make_shared<HttpConnectionPool>(limits);
    // The requests the server had read when each one's headers were made.
    std::vector<qsizetype> readBefore;
    std::vector<HttpExchangeRequest> requests;
    for (int i = 0; i < 3; ++i) {
        HttpExchangeRequest request{"GET", server.url(), {{"X-Early", "1"}}, {}, true};
        request.completeHeaders = [&readBefore, &server, i](auto& headers) {
            readBefore.push_back(server.heads.size());
            if (i == 1)
                throw RequestException(RequestException::Kind::unknown, u"cannot sign"_s);
            headers.append({"X-Turn", QByteArray::number(i)});
        };
        requests.push_back(std::move(request));
    }
    EXPECT_EQ(runTask(allAtOnce(pool, std::move(requests))), (QStringList{u"200"_s, u"cannot sign"_s, u"200"_s}));
    EXPECT_EQ(readBefore, (std::vector<qsizetype>{0, 1, 1}));
    ASSERT_EQ(server.heads.size(), 2);
    EXPECT_TRUE(server.heads[0].endsWith("\r\nX-Early: 1\r\nX-Turn: 0")) << server.heads[0].toStdString();
    EXPECT_TRUE(server.heads[1].endsWith("\r\nX-Early: 1\r\nX-Turn: 2")) << server.heads[1].toStdString();
    EXPECT_EQ(server.connections, 1);
}

// A server that ends kept connections right after an answer, as one with a
// short keep-alive does. A request that arrives on a connection it has ended
// is never read (its system answers it with a reset): it is counted as
// dropped, never as served. `closeAfter` says, after each answer, whether the
// connection ends and when: at once as the next request arrives (0), after
// that many milliseconds unless a request comes first (> 0), or not (< 0).
class ClosingServer : public QObject {
public:
    explicit ClosingServer(std::function<int()> closeAfter) : closeAfter_(std::move(closeAfter))
    {
        server_.setSslConfiguration(testTlsServerConfiguration());
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                ++connections;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onData(socket); });
            }
        });
    }
    QUrl url() const { return QUrl(u"https://127.0.0.1:%1/x"_s.arg(server_.serverPort())); }

    int connections = 0;
    QList<QByteArray> served; // request lines, answered
    int dropped = 0;          // requests that met an ended connection

private:
    void onData(QTcpSocket* socket)
    {
        if (ending_.contains(socket)) {
            ++dropped;
            ending_.remove(socket);
            socket->abort();
            return;
        }
        if (QTimer* pending = closing_.take(socket))
            delete pending; // a request came first: the connection stays
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const std::optional<WholeRequest> request = takeRequest(buffer);
        if (!request)
            return;
        served.append(request->head.left(request->head.indexOf("\r\n")));
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
        const int after = closeAfter_();
        if (after == 0) {
            ending_.insert(socket);
        } else if (after > 0) {
            auto* timer = new QTimer(socket);
            timer->setSingleShot(true);
            connect(timer, &QTimer::timeout, socket, [this, socket] {
                closing_.remove(socket);
                ending_.insert(socket);
                socket->disconnectFromHost();
            });
            closing_.insert(socket, timer);
            timer->start(after);
        }
    }

    std::function<int()> closeAfter_;
    QSslServer server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    QSet<QTcpSocket*> ending_;
    QHash<QTcpSocket*, QTimer*> closing_;
};

// A read whose kept connection the server ended as the read went out goes
// once more on a new connection and reaches the server once; an order does
// not go again and fails with the connection's error.
TEST(HttpConnectionPool, AReadThatAClosingKeptConnectionLostGoesOnceMoreAnOrderNever)
{
    ClosingServer server([] { return 0; });
    auto pool = std::make_shared<HttpConnectionPool>();
    const auto read = [&] { return runTask(pool->exchange({"GET", server.url(), {}, {}, true}, shortLimits())).body; };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(read(), "ok") << "read " << i;
    EXPECT_EQ(server.served.size(), 5);
    EXPECT_EQ(server.dropped, 4);
    EXPECT_EQ(server.connections, 5);

    // Right after an answer, so the order takes the kept connection.
    HttpExchangeRequest order{"POST", server.url(), {}, "{}", false};
    try {
        runTask(pool->exchange(std::move(order), shortLimits()));
        ADD_FAILURE() << "the order was answered";
    } catch (const RequestException& e) {
        EXPECT_EQ(e.kind(), Kind::connection);
        EXPECT_EQ(e.networkError(), QNetworkReply::RemoteHostClosedError) << e.text().toStdString();
    }
    EXPECT_EQ(server.dropped, 5);
    EXPECT_EQ(server.connections, 5); // not sent again on another
    EXPECT_EQ(server.served.size(), 5);
    for (const QByteArray& line : server.served)
        EXPECT_TRUE(line.startsWith("GET ")) << line.toStdString();
}

// A server that ends 30 % of its connections 0-40 ms after an answer, and
// reads sent now and then: each answered, each served once.
TEST(HttpConnectionPool, ReadsSurviveAServerThatEndsConnectionsSoonAfterAnswers)
{
    QRandomGenerator random(50);
    ClosingServer server([&random] { return random.bounded(10) < 3 ? 1 + int(random.bounded(40)) : -1; });
    auto pool = std::make_shared<HttpConnectionPool>();
    int failed = 0;
    constexpr int reads = 240;
    for (int i = 0; i < reads; ++i) {
        try {
            runTask(pool->exchange({"GET", server.url(), {}, {}, true}, shortLimits()));
        } catch (const RequestException&) {
            ++failed;
        }
        QTest::qWait(int(random.bounded(25)));
    }
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(server.served.size(), reads);
}

} // namespace
} // namespace tovra::test
