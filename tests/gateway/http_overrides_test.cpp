/*
 * Sends real HTTP requests to small loopback servers to see which go through a proxy and which go
 * direct. Each server answers with its own name, so a reply's body tells who took the request, and
 * the recorded request lines show how it was asked. The proxy decision reads its state from a
 * process-wide source that a test swaps between requests, which lets one fixture play a proxy that
 * is stopped, started, suspended or moved to another port. The second test calls the decision
 * directly and compares the log lines it leaves.
 */
#include "gateway/http_overrides.h"

#include "network/request.h"
#include "providers/app_state_cells.h"
#include "providers/global_state.h"
#include "support/run_task.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tovra::test {
namespace {

// Answers every request with its own name and keeps the request lines: as the
// HTTP target or as the HTTP proxy in front of it.
class RecordingHttpServer : public QObject {
public:
    explicit RecordingHttpServer(QByteArray name) : name_(std::move(name))
    {
        // No port is given, so the system picks a free one and several servers can listen side by
        // side; port() has its value only from here on.
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                // A pending socket is a child of the QTcpServer; the new parent takes over its
                // deletion.
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // A request may arrive in pieces, so bytes are gathered per socket until the
                    // blank line that ends the header. No body is waited for, which is enough for
                    // GET.
                    buffer_[s] += s->readAll();
                    if (!buffer_[s].contains("\r\n\r\n"))
                        return;
                    lines.append(buffer_[s].left(buffer_[s].indexOf("\r\n")));
                    buffer_.remove(s);
                    s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(name_.size())
                             + "\r\nConnection: close\r\n\r\n" + name_);
                    // The close waits until the written bytes have gone out, so the answer is not
                    // cut short.
                    s->disconnectFromHost();
                });
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    QList<QByteArray> lines;

private:
    QByteArray name_;
    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffer_;
};

// The run's state as the choice sees it, fixed.
void useRunState(ProxyRunState state)
{
    // The lambda holds its own copy of the state, because it is called after this function has
    // returned.
    setProxyRunStateSource([state] { return state; });
}

class HttpOverridesTest : public ::testing::Test {
protected:
    void SetUp() override { installHttpOverrides(); }
    // These settings belong to the process, not to the fixture: left in place, they would send a
    // later test's requests to the port of a server that is gone.
    void TearDown() override
    {
        setProxyRunStateSource({});
        setProxyChoice(nullptr);
        QNetworkProxyFactory::setApplicationProxyFactory(nullptr);
    }

    // Through the profile download client and through a manager that has no
    // factory of its own: both follow the process-wide choice.
    QByteArray viaRequest(const QString& url) { return runTask(request().getFileResponseForUrl(url)).body; }
    QByteArray viaPlainManager(const QString& url)
    {
        QNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(QUrl(url))));
        QEventLoop loop;
        // Connecting after get() misses nothing, since finished is delivered once the loop runs.
        // It also comes after an error, so a failed request ends the loop too and shows up as a
        // wrong body.
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        return reply->readAll();
    }

    RecordingHttpServer target{"target"};
    RecordingHttpServer proxy{"proxy"};
    RecordingHttpServer otherProxy{"other proxy"};
};

TEST_F(HttpOverridesTest, StartedProxyCarriesAllButTheLoopbackAddress)
{
    // Both URLs lead to the same server; they differ in how the host is written, and only the
    // numeric address stays direct once the proxy is started.
    const QString viaLocalhost = u"http://localhost:%1/sub?token=secret"_s.arg(target.port());
    const QString viaLoopback = u"http://127.0.0.1:%1/helper"_s.arg(target.port());

    EXPECT_EQ(viaRequest(viaLocalhost), "target"); // not started: direct
    useRunState({true, false, proxy.port()});
    EXPECT_EQ(viaRequest(viaLocalhost), "proxy");
    // A manager without a factory of its own asks the application's, except
    // for loopback names, which Qt itself keeps direct there.
    EXPECT_EQ(viaPlainManager(u"http://gateway.example.test/x"_s), "proxy");
    EXPECT_EQ(viaRequest(viaLoopback), "target");
    EXPECT_EQ(viaPlainManager(viaLoopback), "target");
    ASSERT_EQ(proxy.lines.size(), 2);
    // A proxy is asked with the whole URL in the request line, where the target itself would see
    // only "/sub?token=secret".
    EXPECT_EQ(proxy.lines[0], "GET " + viaLocalhost.toLatin1() + " HTTP/1.1");

    useRunState({true, true, proxy.port()}); // suspended
    EXPECT_EQ(viaRequest(viaLocalhost), "target");

    // The state is read again for each decision, so a changed port takes effect without installing
    // anything anew, and the old proxy's count stays at 2.
    useRunState({true, false, otherProxy.port()}); // a new mixed port
    EXPECT_EQ(viaRequest(viaLocalhost), "other proxy");
    EXPECT_EQ(proxy.lines.size(), 2);
    EXPECT_EQ(otherProxy.lines.size(), 1);
}

TEST_F(HttpOverridesTest, DecisionsAndTheirLogLines)
{
    // The decisions write their log lines to the global state's container, so a local one is put
    // there to collect them.
    StateContainer container({CellOverride::value(logsProvider(), FixedList<Log>(1000))});
    globalState().setContainer(&container);
    globalState().markAttached();

    useRunState({true, true, 7890});
    // Suspended means DIRECT, yet the first expected log line says "proxy: true": the logged flag
    // follows the first field of the state, not the outcome.
    EXPECT_EQ(MarluneHttpOverrides::handleFindProxy(QUrl(u"https://gw.example/client/x?token=abc"_s)), u"DIRECT"_s);
    useRunState({true, false, 7891});
    EXPECT_EQ(MarluneHttpOverrides::handleFindProxy(QUrl(u"https://gw.example:8443/a"_s)), u"PROXY localhost:7891"_s);
    EXPECT_EQ(MarluneHttpOverrides::handleFindProxy(QUrl(u"http://127.0.0.1:47890/ping"_s)), u"DIRECT"_s);
    useRunState({false, false, 7891});
    EXPECT_EQ(MarluneHttpOverrides::handleFindProxy(QUrl(u"http://localhost/x"_s)), u"DIRECT"_s);
    const QNetworkProxy chosen = MarluneHttpOverrides().proxyFor(QUrl(u"http://gw.example/"_s));
    EXPECT_EQ(chosen.type(), QNetworkProxy::NoProxy);
    useRunState({true, false, 7892});
    const QNetworkProxy viaCore = MarluneHttpOverrides().proxyFor(QUrl(u"http://gw.example/"_s));
    EXPECT_EQ(viaCore.type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(viaCore.hostName(), u"localhost"_s);
    EXPECT_EQ(viaCore.port(), 7892);

    const FixedList<Log> lines = container.read(logsProvider());
    // The container is a local, so the global pointer to it has to be cleared before the test
    // ends; the lines were taken out first.
    globalState().setContainer(nullptr);
    QStringList payloads;
    for (qsizetype i = 0; i < lines.size(); ++i)
        payloads.append(lines[i].payload);
    EXPECT_EQ(payloads, (QStringList{u"[APP] find https://gw.example:443 proxy: true"_s,
                                     u"[APP] find https://gw.example:8443 proxy: true"_s,
                                     u"[APP] find http://localhost:80 proxy: false"_s,
                                     u"[APP] find http://gw.example:80 proxy: false"_s,
                                     u"[APP] find http://gw.example:80 proxy: true"_s}));

    // Plain sockets and servers never take the choice.
    QTcpServer server;
    // The last state, started on port 7892, is still in force. An HTTP proxy cannot listen on
    // behalf of a server socket, so listen() would fail if the choice applied to it.
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
}

} // namespace
} // namespace tovra::test
