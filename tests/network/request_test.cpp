/*
 * Downloads from an HTTP server on loopback and compares both sides: the response or exception the
 * caller gets, and the requests the server recorded. Each download test builds its own server and
 * client, and fetch blocks until the task ends, so the recorded requests can be read right after
 * it. The loaded language and the default TLS configuration belong to the whole process, so tests
 * that change them set them back.
 */
#include "common/utils.h"
#include "l10n/app_localizations.h"
#include "network/request.h"
#include "support/loopback_http_server.h"
#include "support/run_task.h"
#include "support/test_tls.h"

#include <QTcpServer>

#include <gtest/gtest.h>

using namespace tovra;
using tovra::test::LoopbackHttpServer;

namespace {

// Runs the coroutine to its end; a RequestException thrown inside comes out here, which the try
// blocks below depend on.
HttpFileResponse fetch(Request& r, const QString& url) { return tovra::test::runTask(r.getFileResponseForUrl(url)); }

} // namespace

TEST(Request, DownloadGivesBodyAndHeadersByAnyCase)
{
    LoopbackHttpServer server;
    server.answer(200, {{"Content-Disposition", "attachment; filename=a.yaml"}}, "mode: rule\n");
    Request r;
    const auto response = fetch(r, server.url("/sub?token=secret"));
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.body, "mode: rule\n");
    // The server sent this name capitalised and it is looked up in lower case. A header that was
    // not sent gives nullopt, not an empty string.
    EXPECT_EQ(response.header("content-disposition"), QString("attachment; filename=a.yaml"));
    EXPECT_EQ(response.header("subscription-userinfo"), std::nullopt);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests()[0].head.startsWith("GET /sub?token=secret HTTP/1.1"));
    EXPECT_TRUE(server.requests()[0].head.contains("User-Agent: " + clientUserAgent().toUtf8()));
}

TEST(Request, UserAgentSettingWinsWhenNotBlank)
{
    LoopbackHttpServer server;
    server.answer(200, {}, "x");
    Request r;
    r.setUserAgentSource([] { return QStringLiteral("custom/1"); });
    fetch(r, server.url("/"));
    // Two spaces count as blank, so the second request falls back to clientUserAgent(). The same
    // client is used for both, which shows that a new source takes effect on the next download.
    r.setUserAgentSource([] { return QStringLiteral("  "); });
    fetch(r, server.url("/"));
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_TRUE(server.requests()[0].head.contains("User-Agent: custom/1\r\n"));
    EXPECT_TRUE(server.requests()[1].head.contains("User-Agent: " + clientUserAgent().toUtf8()));
}

TEST(Request, FailuresAreClassified)
{
    LoopbackHttpServer server;
    server.answer(404, {}, "missing");
    Request r;
    try {
        fetch(r, server.url("/gone"));
        FAIL() << "no exception";
    } catch (const RequestException& e) {
        EXPECT_EQ(e.kind(), RequestException::Kind::badStatus);
        EXPECT_EQ(e.text(), "Network exception, please check your connection and try again");
    }

    // A port nobody listens on: a connection error, described without the query.
    quint16 port = 0;
    {
        // Listening without a port number takes a free one; the probe closes at the end of this
        // block, leaving a port that refuses connections.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        port = probe.serverPort();
    }
    try {
        fetch(r, QStringLiteral("http://127.0.0.1:%1/p?token=secret").arg(port));
        FAIL() << "no exception";
    } catch (const RequestException& e) {
        EXPECT_EQ(e.kind(), RequestException::Kind::connection);
        EXPECT_TRUE(e.text().contains("/p")) << e.text().toStdString();
        EXPECT_FALSE(e.text().contains("secret"));
    }

    // Two schemes other than http and https, a string with no scheme, and an http address with an
    // empty host.
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "not a url", "http:///nohost"}) {
        const auto before = server.requests().size();
        EXPECT_THROW(fetch(r, QString::fromLatin1(url)), RequestException) << url;
        EXPECT_EQ(server.requests().size(), before);
    }
}

// The two refusals of a download speak the client's language, as its other
// failures do.
TEST(Request, ADownloadsRefusalsAreInTheClientsLanguage)
{
    LoopbackHttpServer server;
    server.answer(200, {}, QByteArray(Request::maxDownloadBytes + 1, 'x'));
    Request r;
    // Gives the refusal's text, or a marker that matches neither expected message if the download
    // went through.
    const auto refusal = [&](const QString& url) {
        try {
            fetch(r, url);
        } catch (const RequestException& e) {
            return e.text();
        }
        return QStringLiteral("<downloaded>");
    };
    AppLocalizations::load(Locale{QStringLiteral("zh"), {}, QStringLiteral("CN")});
    EXPECT_EQ(refusal(QStringLiteral("file:///etc/passwd")), QStringLiteral("只能下载 http 和 https 地址"));
    // The message names the address without its query, so the token stays out of it.
    EXPECT_EQ(refusal(server.url("/big?token=secret")), QStringLiteral("下载内容超过 64 MiB: ") + server.url("/big"));
    // The loaded language outlives the test, and FailuresAreClassified compares an English
    // sentence exactly.
    AppLocalizations::load(Locale{QStringLiteral("en"), {}, QString()});
    EXPECT_EQ(refusal(QStringLiteral("ftp://127.0.0.1/x")),
              QStringLiteral("Only http and https addresses can be downloaded"));
}

// A download never accepts a certificate the system does not trust; once the
// certificate is trusted the same server serves it.
TEST(Request, HttpsChecksTheServersCertificate)
{
    LoopbackHttpServer server(tovra::test::testTlsServerConfiguration());
    server.answer(200, {}, "mode: rule\n");
    Request r;
    try {
        fetch(r, server.url("/sub"));
        FAIL() << "no exception";
    } catch (const RequestException& e) {
        EXPECT_EQ(e.kind(), RequestException::Kind::certificate);
    }

    // Kept so it can be put back after the fetch; otherwise later tests would trust the test
    // certificate too.
    const QSslConfiguration previous = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = previous;
    trusting.addCaCertificate(tovra::test::testTlsCertificate());
    QSslConfiguration::setDefaultConfiguration(trusting);
    Request trustingRequest;
    const auto response = fetch(trustingRequest, server.url("/sub"));
    QSslConfiguration::setDefaultConfiguration(previous);
    EXPECT_EQ(response.body, "mode: rule\n");
    // The refused handshake never let the first request through.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].path, "/sub");
}

TEST(Request, UrlForLogDropsQueryAndUserInfo)
{
    // The fragment goes as well, while the port 8443 and the path stay.
    EXPECT_EQ(urlForLog(QUrl("https://u:p@host.example:8443/a/b?token=1#f")), "https://host.example:8443/a/b");
}
