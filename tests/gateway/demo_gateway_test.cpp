// The demo's gateway as the client reads it: every record the demo shows
// comes through the client's own readers with the data the demo promises,
// behind the same checks as any stand-in; and the demo build trusts it.
#include "demo_data.h"
#include "gateway_fixture.h"
#include "fake_store.h"
#include "payment_page.h"
#include "support_page.h"

#include "gateway/gateway_exception.h"
#include "gateway/update_check.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QTest>

#include <nlohmann/json.hpp>
#include <yaml-cpp/yaml.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tovra::test {
namespace {

using fake::DemoAccount;

class DemoGatewayTest : public GatewayFixture {
protected:
    void SetUp() override
    {
        startGateways(1);
        fake::serveDemoData(gateway(0), now);
    }

    const qint64 now = QDateTime::currentSecsSinceEpoch();
};

TEST_F(DemoGatewayTest, ASignedInClientReadsAnActivePlanTheStoreANoticeAndLoopbackNodes)
{
    auto client = makeClient();
    const GatewaySession session =
        runTask(client->login(u"anyone@example.test"_s, QString::fromUtf8(DemoAccount::password)));
    EXPECT_FALSE(session.accessToken.isEmpty());
    EXPECT_GT(session.expiresAt, now);

    const GatewayAccount account = runTask(client->account(session));
    EXPECT_EQ(account.email, QString::fromUtf8(DemoAccount::email));
    EXPECT_EQ(account.planName, QString::fromUtf8(DemoAccount::planName));
    EXPECT_TRUE(account.planId.has_value());
    EXPECT_FALSE(account.banned);
    ASSERT_TRUE(account.expiredAt.has_value());
    EXPECT_GE(*account.expiredAt, now + (DemoAccount::daysLeft - 1) * 86400);
    EXPECT_EQ(account.transferEnable, DemoAccount::transferEnable);
    EXPECT_LT(account.upload + account.download, account.transferEnable);

    const QList<GatewayPlan> plans = runTask(client->plans(session));
    ASSERT_EQ(plans.size(), 2);
    EXPECT_NE(plans[0].id, plans[1].id);
    EXPECT_EQ(plans[0].id, QString::number(*account.planId)) << "the account's plan is on sale";
    for (const GatewayPlan& plan : plans)
        EXPECT_TRUE(plan.monthPrice && *plan.monthPrice > 0) << plan.name.toStdString();
    EXPECT_EQ(runTask(client->paymentMethods(session)).size(), 2);
    const QList<GatewayNotice> notices = runTask(client->notices(session));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].available());
    EXPECT_EQ(runTask(checkForUpdate(*client, u"1.0.0"_s)), std::nullopt);

    const GatewayConfigDownload download = runTask(client->downloadConfig(session));
    EXPECT_EQ(download.subscriptionInfo.total, DemoAccount::transferEnable);
    EXPECT_EQ(download.subscriptionInfo.expire, *account.expiredAt);
    const YAML::Node config = YAML::Load(download.bytes.toStdString());
    ASSERT_TRUE(config["proxies"].IsSequence());
    EXPECT_GE(config["proxies"].size(), 3u);
    for (const YAML::Node& node : config["proxies"])
        EXPECT_EQ(node["server"].as<std::string>(), "127.0.0.1") << node["name"].as<std::string>();
    ASSERT_TRUE(config["proxy-groups"].IsSequence());
    for (const YAML::Node& group : config["proxy-groups"])
        for (const YAML::Node& member : group["proxies"]) {
            const std::string name = member.as<std::string>();
            bool known = false;
            for (const YAML::Node& node : config["proxies"])
                known = known || node["name"].as<std::string>() == name;
            for (const YAML::Node& other : config["proxy-groups"])
                known = known || other["name"].as<std::string>() == name;
            EXPECT_TRUE(known) << name;
        }

    // The client registered once and every operation passed the checks.
    EXPECT_EQ(gateway(0).count("/client/device/register"), 1);
    for (const auto& entry : gateway(0).requests())
        EXPECT_EQ(entry.status, 200) << entry.target.toStdString();
}

// Who signs in: any e-mail with the demo's password reaches the first
// account, the second account's e-mail (as typed, in any case) the second one,
// whose plan is near its traffic limit and ends within days, in its account,
// its subscription, the configuration's usage header and after a refresh; a
// wrong password is refused as the real gateway refuses it.
TEST_F(DemoGatewayTest, EachDemoAccountSignsInWithTheDemoPasswordAndAWrongOneIsRefused)
{
    using fake::DemoRenewalAccount;
    struct Case {
        QString email;
        QString password;
        const char* account; // none: refused
        double usedAtLeast;
        qint64 daysLeft;
    };
    const QString password = QString::fromUtf8(DemoAccount::password);
    const Case cases[] = {
        {u"anyone@example.test"_s, password, DemoAccount::email, 0.0, DemoAccount::daysLeft},
        {QString::fromUtf8(DemoAccount::email), password, DemoAccount::email, 0.0, DemoAccount::daysLeft},
        {QString::fromUtf8(DemoRenewalAccount::email), password, DemoRenewalAccount::email, 0.9,
         DemoRenewalAccount::daysLeft},
        {u" RENEW@tovra.test "_s, password, DemoRenewalAccount::email, 0.9, DemoRenewalAccount::daysLeft},
        {QString::fromUtf8(DemoAccount::email), u"wrong password"_s, nullptr, 0, 0},
        {QString::fromUtf8(DemoRenewalAccount::email), u""_s, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.email + u" / "_s + c.password).toStdString());
        auto client = makeClient();
        if (!c.account) {
            try {
                runTask(client->login(c.email, c.password));
                ADD_FAILURE() << "signed in";
            } catch (const GatewayException& e) {
                EXPECT_EQ(e.statusCode(), 401);
                EXPECT_EQ(e.code(), u"INVALID_CREDENTIALS"_s);
            }
            continue;
        }
        GatewaySession session = runTask(client->login(c.email, c.password));
        ASSERT_TRUE(session.refreshToken.has_value());
        session = runTask(client->refreshSession(*session.refreshToken));
        const GatewayAccount account = runTask(client->account(session));
        EXPECT_EQ(account.email, QString::fromUtf8(c.account));
        const double used = double(account.upload + account.download) / double(account.transferEnable);
        EXPECT_GE(used, c.usedAtLeast);
        EXPECT_LT(used, 1.0);
        ASSERT_TRUE(account.expiredAt.has_value());
        EXPECT_GT(*account.expiredAt, now + (c.daysLeft - 1) * 86400);
        EXPECT_LE(*account.expiredAt, now + c.daysLeft * 86400 + 60);
        const GatewayConfigDownload download = runTask(client->downloadConfig(session));
        EXPECT_EQ(download.subscriptionInfo.upload + download.subscriptionInfo.download,
                  account.upload + account.download);
        EXPECT_EQ(download.subscriptionInfo.expire, *account.expiredAt);
    }
}

// The stand-in core's answers for the demo's configuration report its
// nodes and groups, so the demo's home page shows them; a document without
// them gives no answers.
TEST(DemoCoreAnswers, TheCoreReportsEveryNodeAndGroupOfTheDemosConfiguration)
{
    const auto answers = nlohmann::json::parse(fake::demoCoreAnswers().toStdString());
    const YAML::Node config = YAML::Load(fake::demoConfiguration().toStdString());
    const auto& proxies = answers["getProxies"]["proxies"];
    ASSERT_TRUE(proxies.contains("GLOBAL"));
    for (const char* part : {"proxies", "proxy-groups"})
        for (const YAML::Node& node : config[part]) {
            const std::string name = node["name"].as<std::string>();
            ASSERT_TRUE(proxies.contains(name)) << name;
            EXPECT_EQ(proxies[name]["name"], name);
            const auto& global = proxies["GLOBAL"]["all"];
            EXPECT_NE(std::find(global.begin(), global.end(), name), global.end()) << name;
        }
    EXPECT_EQ(proxies["节点选择"]["all"].size(), config["proxy-groups"][0]["proxies"].size());
    EXPECT_EQ(answers["getConfigFromData"]["rule"].size(), config["rules"].size());
    for (const QByteArray& document : {QByteArray(), QByteArray("[1]"), QByteArray(R"({"proxies":[]})")})
        EXPECT_EQ(fake::standInCoreAnswers(document), "{}") << document.toStdString();
}

TEST_F(DemoGatewayTest, ItsDataIsServedOnlyToSignedRequestsOfARegisteredDevice)
{
    QNetworkAccessManager network;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificate(testTlsCertificate());
    struct Case {
        const char* what;
        QList<std::pair<QByteArray, QByteArray>> headers;
        int status;
    };
    const Case cases[] = {
        {"unsigned", {}, 400},
        {"signed by an unknown device",
         {{"X-Device-Id", "AAAAAAAAAAAAAAAAAAAAAAAA"},
          {"X-Timestamp", QByteArray::number(now)},
          {"X-Nonce", "bm9uY2Utb25l"},
          {"X-App-Version", "1.0.0"},
          {"X-Signature", QByteArray(86, 'A')},
          {"User-Agent", "tovra/v1.0.0 Platform/windows"}},
         403},
    };
    for (const Case& c : cases) {
        QNetworkRequest request(QUrl(gateway(0).baseUrl() + u"/client/account"_s));
        request.setSslConfiguration(tls);
        for (const auto& [name, value] : c.headers)
            request.setRawHeader(name, value);
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        ASSERT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 10000)) << c.what;
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), c.status) << c.what;
        EXPECT_FALSE(reply->readAll().contains(DemoAccount::email)) << c.what;
    }
}

// The demo build's own trust and address reach the demo gateway; other
// builds trust nothing beyond the system's.
TEST_F(DemoGatewayTest, TheDemoBuildTrustsTheStandInAndNothingElseDoes)
{
#ifdef TOVRA_DEMO_GATEWAY_PORT
    GatewaySettings built = defaultGatewaySettings();
    EXPECT_EQ(built.fallbackBaseUrl, u"https://127.0.0.1:%1"_s.arg(TOVRA_DEMO_GATEWAY_PORT));
    EXPECT_TRUE(built.manifestUrls.isEmpty());
    EXPECT_TRUE(built.baseUrls.isEmpty());
    EXPECT_EQ(buildTrustedGatewayCertificates(), QList<QSslCertificate>{testTlsCertificate()});

    built.fallbackBaseUrl = gateway(0).baseUrl();
    built.extraCaCertificates = buildTrustedGatewayCertificates();
    built.connectTimeout = std::chrono::milliseconds(3000);
    built.receiveTimeout = std::chrono::milliseconds(3000);
    auto client = makeClient(built, devices);
    EXPECT_FALSE(runTask(client->authConfig()).isEmailVerify);
    EXPECT_EQ(gateway(0).count("/client/auth/config"), 1);
#else
    EXPECT_TRUE(buildTrustedGatewayCertificates().isEmpty());
#endif
}

// The support chat's page: named by the client settings, served on loopback
// over plain HTTP (the browser need trust no certificate), and a request
// that never ends its header is cut off rather than read without end.
TEST_F(DemoGatewayTest, TheClientSettingsNameTheSupportPageServedOnLoopback)
{
    fake::DemoSupportPage support;
    ASSERT_TRUE(support.listen());
    fake::serveDemoData(gateway(0), now, support.url());
    auto client = makeClient();
    const GatewayClientConfig config = runTask(client->clientConfig(true));
    ASSERT_TRUE(config.supportUrl.has_value());
    EXPECT_EQ(*config.supportUrl, support.url());
    const QUrl url(*config.supportUrl);
    EXPECT_EQ(url.scheme(), u"http"_s);
    EXPECT_EQ(url.host(), u"127.0.0.1"_s);

    struct Case {
        const char* what;
        QByteArray request;
        QByteArray status;
        bool page;
    };
    const Case cases[] = {
        {"the page", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.1 200 OK", true},
        {"in pieces", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n", "HTTP/1.1 200 OK", true},
        {"another path", "GET /favicon.ico HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", false},
        {"an endless header", "GET / HTTP/1.1\r\nX: " + QByteArray(fake::DemoSupportPage::maxRequestBytes, 'a'),
         "HTTP/1.1 431", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(url.port()));
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(c.request);
        if (QByteArray(c.what) == "in pieces") {
            socket.flush();
            QTest::qWait(50);
            socket.write("\r\n");
        }
        QByteArray answer;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                socket.waitForReadyRead(10);
                answer += socket.readAll();
                return socket.state() == QAbstractSocket::UnconnectedState;
            },
            5000))
            << "the connection closes after the answer";
        EXPECT_TRUE(answer.startsWith(c.status)) << answer.left(200).toStdString();
        EXPECT_EQ(answer.contains("<html"), c.page);
    }
}

// One exchange with a loopback page: the whole answer once the server has
// closed, or what came within the limit.
QByteArray exchange(const QUrl& base, const QByteArray& request, int limitMs = 5000)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(base.port()));
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(request);
    QByteArray answer;
    // What came before the limit is the answer, whole or not.
    (void)QTest::qWaitFor(
        [&] {
            socket.waitForReadyRead(10);
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        limitMs);
    return answer;
}

// The demo's store and payment provider: a plan bought with the coupon is
// checked out to the provider's page, whose button marks it paid and moves
// to the return page; the account then shows the plan bought. The provider
// escapes what it echoes, never redirects elsewhere, has a page that never
// finishes, and an address nobody answers.
TEST_F(DemoGatewayTest, ThePaymentPagePaysTheStoresOrderAndTheAccountFollows)
{
    fake::FakeStore store;
    fake::serveDemoStore(store);
    fake::serveDemoData(gateway(0), now, {}, {}, &store);
    fake::DemoPaymentPage payment(store);
    ASSERT_TRUE(payment.listen());
    auto client = makeClient();
    const GatewaySession session =
        runTask(client->login(u"anyone@example.test"_s, QString::fromUtf8(DemoAccount::password)));
    const GatewayCoupon coupon = runTask(client->checkCoupon(session, QString::fromUtf8(DemoAccount::coupon), u"2"_s));
    EXPECT_EQ(coupon.value, 10);
    const GatewayOrder order =
        runTask(client->createOrder(session, QString::fromUtf8(DemoAccount::coupon), u"month_price"_s, u"2"_s));
    ASSERT_TRUE(order.tradeNo);
    EXPECT_EQ(order.totalAmount, 2520);
    const GatewayOrder checked = runTask(client->checkoutOrder(session, u"1"_s, *order.tradeNo));
    ASSERT_TRUE(checked.paymentUrl);
    const QUrl address(*checked.paymentUrl);
    EXPECT_EQ(address.host(), u"127.0.0.1"_s);

    const QByteArray target =
        address.path(QUrl::FullyEncoded).toLatin1() + "?" + address.query(QUrl::FullyEncoded).toLatin1();
    const QByteArray page = exchange(address, "GET " + target + " HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(page.startsWith("HTTP/1.1 200 OK")) << page.left(100).toStdString();
    EXPECT_TRUE(page.contains("id=\"payButton\"")) << page.toStdString();
    const QByteArray confirm = exchange(address, "GET /pay/confirm?trade_no=" + order.tradeNo->toLatin1()
                                                     + "&return_url=https%3A%2F%2Fevil.example%2F HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(confirm.startsWith("HTTP/1.1 302")) << confirm.left(100).toStdString();
    EXPECT_TRUE(confirm.contains("Location: /payment/return?trade_no=" + order.tradeNo->toLatin1()));
    EXPECT_FALSE(confirm.contains("evil.example"));
    EXPECT_EQ(store.order(*order.tradeNo)->status, u"3"_s);
    const QList<GatewayOrder> orders = runTask(client->orders(session));
    ASSERT_EQ(orders.size(), 1);
    EXPECT_EQ(orders[0].status, u"3"_s);
    const GatewayAccount account = runTask(client->account(session));
    EXPECT_EQ(account.planName, u"高级版"_s);
    EXPECT_EQ(account.upload, 0);

    // What the page echoes is escaped; an unknown order is not found.
    const QByteArray odd = exchange(address, "GET /pay/?x HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(odd.startsWith("HTTP/1.1 404")) << odd.left(60).toStdString();
    const QByteArray back = exchange(address, "GET /payment/return?trade_no=%3Cscript%3E HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(back.contains("&lt;script&gt;"));
    EXPECT_FALSE(back.contains("<script>"));

    // The endless page sends a first piece and keeps the connection open.
    const QByteArray endless = exchange(address, "GET /pay/endless HTTP/1.1\r\n\r\n", 500);
    EXPECT_TRUE(endless.startsWith("HTTP/1.1 200 OK"));
    EXPECT_FALSE(endless.contains("Content-Length"));
    EXPECT_FALSE(endless.contains("</html>"));

    QTcpSocket closed;
    closed.connectToHost(QHostAddress::LocalHost, quint16(QUrl(fake::closedLoopbackUrl()).port()));
    EXPECT_FALSE(closed.waitForConnected(2000));
}

// Each demo account has a store of its own: what one buys, resets or moves
// leaves the other's plan, usage (and so its notices) and money as they
// were. An account's money is in yuan, so the whole commission it shows can
// be moved, and a cent more is refused.
TEST_F(DemoGatewayTest, EachDemoAccountKeepsItsOwnStoreAndItsMoneyInYuan)
{
    using fake::DemoRenewalAccount;
    fake::FakeStore first;
    fake::FakeStore renewal;
    fake::serveDemoStore(first);
    fake::serveDemoStore(renewal, DemoRenewalAccount::email);
    fake::serveDemoData(gateway(0), now, {}, {}, &first, &renewal);
    const QString password = QString::fromUtf8(DemoAccount::password);
    auto client = makeClient();
    const GatewaySession buyer = runTask(client->login(QString::fromUtf8(DemoAccount::email), password));
    auto otherClient = makeClient();
    const GatewaySession other = runTask(otherClient->login(QString::fromUtf8(DemoRenewalAccount::email), password));
    const GatewayAccount before = runTask(otherClient->account(other));

    const GatewayOrder order = runTask(client->createOrder(buyer, {}, u"month_price"_s, u"2"_s));
    ASSERT_TRUE(order.tradeNo);
    ASSERT_TRUE(first.complete(*order.tradeNo));
    EXPECT_EQ(runTask(client->account(buyer)).planName, u"高级版"_s);
    const GatewayAccount after = runTask(otherClient->account(other));
    EXPECT_EQ(after.planName, before.planName);
    EXPECT_EQ(after.upload + after.download, before.upload + before.download);
    EXPECT_GT(double(after.upload + after.download), 0.9 * double(after.transferEnable)) << "the reset notice stays";
    EXPECT_TRUE(runTask(otherClient->orders(other)).isEmpty());
    EXPECT_TRUE(renewal.orders().isEmpty());

    struct Case {
        GatewayClient* client;
        GatewaySession session;
        double shown;
    } cases[] = {{client.get(), buyer, 50}, {otherClient.get(), other, 8.8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        const GatewayAccount account = runTask(c.client->account(c.session));
        ASSERT_TRUE(account.commissionBalance);
        EXPECT_DOUBLE_EQ(*account.commissionBalance, c.shown);
        try {
            runTask(c.client->transferCommission(c.session, c.shown + 0.01));
            ADD_FAILURE() << "more than the commission was moved";
        } catch (const GatewayException& e) {
            EXPECT_EQ(e.message(), u"可用佣金不足"_s);
        }
        EXPECT_EQ(runTask(c.client->transferCommission(c.session, c.shown)), u"已划转到余额"_s);
        const GatewayAccount moved = runTask(c.client->account(c.session));
        EXPECT_DOUBLE_EQ(moved.commissionBalance.value_or(-1), 0);
        EXPECT_DOUBLE_EQ(moved.balance.value_or(-1), account.balance.value_or(0) + c.shown);
    }
}

} // namespace
} // namespace tovra::test
