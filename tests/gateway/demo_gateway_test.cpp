// The demo's gateway as the client reads it: every record the demo shows
// comes through the client's own readers with the data the demo promises,
// behind the same checks as any stand-in; and the demo build trusts it.
#include "demo_data.h"
#include "demo_records.h"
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
#include <QFileInfo>
#include <QTemporaryDir>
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

// Each demo account's store, as the demo sets it up.
struct DemoStores {
    DemoStores()
    {
        fake::serveDemoStore(first);
        fake::serveDemoStore(renewal, fake::DemoRenewalAccount::email);
    }
    void serve(fake::FakeGateway& gateway, qint64 now) { fake::serveDemoData(gateway, now, {}, {}, &first, &renewal); }
    fake::FakeStore first;
    fake::FakeStore renewal;
};

// A run of the demo gateway: the stores, their records read from `path` and
// kept there.
struct DemoRun : DemoStores {
    explicit DemoRun(const QString& path)
        : records(path, {{QString::fromUtf8(DemoAccount::email), &first},
                         {QString::fromUtf8(fake::DemoRenewalAccount::email), &renewal}})
    {}
    // Reads the records, keeps them from now on and serves the stores.
    std::optional<QString> start(fake::FakeGateway& gateway, qint64 now)
    {
        std::optional<QString> refused = records.load();
        records.keep([](const QString& fault) { ADD_FAILURE() << fault.toStdString(); });
        serve(gateway, now);
        return refused;
    }
    fake::DemoRecords records;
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
    DemoStores stores;
    fake::FakeStore& first = stores.first;
    fake::FakeStore& renewal = stores.renewal;
    stores.serve(gateway(0), now);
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

// The password changed through the service signs in from then on, in place of
// the demo's, for the account it was changed for; a change that names a wrong
// old password changes nothing.
TEST_F(DemoGatewayTest, AChangedPasswordSignsInAndTheOldOneIsRefused)
{
    using fake::DemoRenewalAccount;
    DemoStores stores;
    stores.serve(gateway(0), now);
    const QString demo = QString::fromUtf8(DemoAccount::password);
    const QString changed = u"a new secret 1"_s;
    const QString email = QString::fromUtf8(DemoAccount::email);
    auto client = makeClient();
    const GatewaySession session = runTask(client->login(email, demo));
    try {
        runTask(client->changePassword(session, changed, u"not the old one"_s));
        ADD_FAILURE() << "changed without the old password";
    } catch (const GatewayException& e) {
        EXPECT_EQ(e.message(), u"原密码不正确"_s);
    }
    EXPECT_EQ(runTask(client->changePassword(session, changed, demo)), u"密码已修改"_s);

    const struct {
        QString email;
        QString password;
        bool signsIn;
    } attempts[] = {
        {email, demo, false},
        {email, changed, true},
        {u"anyone@example.test"_s, changed, true},
        {QString::fromUtf8(DemoRenewalAccount::email), demo, true},
        {QString::fromUtf8(DemoRenewalAccount::email), changed, false},
    };
    for (const auto& a : attempts) {
        SCOPED_TRACE((a.email + u" / "_s + a.password).toStdString());
        auto signingIn = makeClient();
        try {
            runTask(signingIn->login(a.email, a.password));
            EXPECT_TRUE(a.signsIn) << "signed in";
        } catch (const GatewayException& e) {
            EXPECT_FALSE(a.signsIn) << e.message().toStdString();
            EXPECT_EQ(e.code(), u"INVALID_CREDENTIALS"_s);
        }
    }
}

QList<std::pair<QString, QString>> tradesOf(const QList<GatewayOrder>& orders)
{
    QList<std::pair<QString, QString>> trades;
    for (const GatewayOrder& order : orders)
        trades.append({order.tradeNo.value_or(QString()), order.status.value_or(QString())});
    return trades;
}

// The next run of the demo gateway goes on from what the last one kept: the
// session the client kept sees its plan bought, its order cancelled, its
// commission moved and its invite code; the changed password signs in, the
// old one does not; a new order gets a trade number of its own.
TEST_F(DemoGatewayTest, TheNextRunKeepsWhatTheAccountsDid)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"gateway-records.json"_s);
    const QString demo = QString::fromUtf8(DemoAccount::password);
    const QString changed = u"a new secret 1"_s;
    const QString email = QString::fromUtf8(DemoAccount::email);
    auto run = std::make_unique<DemoRun>(path);
    ASSERT_EQ(run->start(gateway(0), now), std::nullopt);
    auto client = makeClient();
    const GatewaySession session = runTask(client->login(email, demo));
    const GatewayOrder bought = runTask(client->createOrder(session, {}, u"month_price"_s, u"2"_s));
    ASSERT_TRUE(run->first.complete(bought.tradeNo.value_or(QString())));
    const GatewayOrder dropped = runTask(client->createOrder(session, {}, u"month_price"_s, u"1"_s));
    runTask(client->cancelOrder(session, dropped.tradeNo.value_or(QString())));
    runTask(client->transferCommission(session, 20));
    runTask(client->generateInviteCode(session));
    runTask(client->changePassword(session, changed, demo));
    const GatewayAccount before = runTask(client->account(session));
    const QList<GatewayOrder> ordersBefore = runTask(client->orders(session));
    ASSERT_EQ(ordersBefore.size(), 2);
    QFileInfo kept(path);
    EXPECT_EQ(kept.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions{}) << "readable by others";

    run.reset();
    auto next = std::make_unique<DemoRun>(path);
    ASSERT_EQ(next->start(gateway(0), now), std::nullopt);
    const GatewayAccount after = runTask(client->account(session));
    EXPECT_EQ(after.planName, u"高级版"_s);
    EXPECT_EQ(after.commissionBalance, 30);
    EXPECT_EQ(after.balance, before.balance);
    EXPECT_EQ(after.inviteCodes, before.inviteCodes);
    EXPECT_EQ(after.inviteCodes.size(), 2);
    EXPECT_EQ(tradesOf(runTask(client->orders(session))), tradesOf(ordersBefore));
    EXPECT_NO_THROW(runTask(makeClient()->login(email, changed)));
    EXPECT_THROW(runTask(makeClient()->login(email, demo)), GatewayException);
    const GatewayOrder fresh = runTask(client->createOrder(session, {}, u"month_price"_s, u"1"_s));
    for (const GatewayOrder& order : ordersBefore)
        EXPECT_NE(fresh.tradeNo, order.tradeNo);
    // The second account did nothing and stays as the demo starts it.
    EXPECT_DOUBLE_EQ(next->renewal.commission(), 8.8);
    EXPECT_TRUE(next->renewal.orders().isEmpty());
}

// Records the gateway did not write as they stand are not used, whole: both
// accounts start as the demo starts them, the file is set aside, and the
// reason names what was wrong.
TEST_F(DemoGatewayTest, RecordsThatAreNotTheGatewaysAreSetAsideWhole)
{
    using Json = nlohmann::ordered_json;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"gateway-records.json"_s);
    const std::string first = DemoAccount::email;
    const std::string second = fake::DemoRenewalAccount::email;
    // Records as the gateway writes them, with an order and a check-in.
    Json valid;
    {
        DemoRun written(path);
        written.first.setCheckedIn(true);
        auto client = makeClient();
        ASSERT_EQ(written.start(gateway(0), now), std::nullopt);
        const GatewaySession session =
            runTask(client->login(QString::fromStdString(first), QString::fromUtf8(DemoAccount::password)));
        runTask(client->createOrder(session, {}, u"month_price"_s, u"1"_s));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        valid = Json::parse(file.readAll().toStdString());
    }
    const auto changed = [&](const std::function<void(Json&)>& change) {
        Json records = valid;
        change(records);
        return QByteArray::fromStdString(records.dump());
    };
    const auto order = [&] { return valid["accounts"][first]["orders"][0]; };
    const struct {
        const char* name;
        QByteArray text;
        const char* reason;
    } cases[] = {
        {"not JSON", "{\"accounts\":{", "not an object"},
        {"too large", QByteArray(fake::DemoRecords::maxFileBytes + 1, ' '), "larger than"},
        {"nested deep", "{\"accounts\":" + QByteArray(200'000, '[') + QByteArray(200'000, ']') + "}", "nested deeper"},
        {"an account missing", changed([&](Json& r) { r["accounts"].erase(second); }), "no records of"},
        {"money as text", changed([&](Json& r) { r["accounts"][first]["commission"] = "50"; }), "\"commission\""},
        {"negative money", changed([&](Json& r) { r["accounts"][second]["balance"] = -5; }), "\"balance\""},
        {"money not finite", changed([&](Json& r) { r["accounts"][first]["balance"] = 1e300; }), "\"balance\""},
        {"too many orders", changed([&](Json& r) {
             r["accounts"][first]["orders"] = Json::array();
             for (int i = 0; i < 1001; ++i)
                 r["accounts"][first]["orders"].push_back(order());
         }),
         "\"orders\""},
        {"an unknown order status", changed([&](Json& r) { r["accounts"][first]["orders"][0]["status"] = "9"; }),
         "unknown status"},
        {"a trade number not drawn yet", changed([&](Json& r) { r["accounts"][first]["nextTrade"] = 1; }),
         "past \"nextTrade\""},
        {"a password in clear", changed([&](Json& r) { r["accounts"][first]["passwordDigest"] = "demo1234"; }),
         "hexadecimal SHA-256"},
        {"a long invite code",
         changed([&](Json& r) { r["accounts"][second]["inviteCodes"].push_back(std::string(65, 'A')); }),
         "invite code"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path + u".refused"_s);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.text);
        }
        DemoRun run(path);
        const std::optional<QString> refused = run.start(gateway(0), now);
        ASSERT_TRUE(refused.has_value());
        EXPECT_TRUE(refused->contains(QString::fromUtf8(c.reason))) << refused->toStdString();
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_TRUE(QFile::exists(path + u".refused"_s));
        EXPECT_TRUE(run.first.orders().isEmpty());
        EXPECT_FALSE(run.first.checkedIn());
        EXPECT_DOUBLE_EQ(run.first.commission(), 50);
        EXPECT_DOUBLE_EQ(run.renewal.commission(), 8.8);
        EXPECT_TRUE(run.first.passwordMatches(QString::fromUtf8(DemoAccount::password)));
    }
    // The records as written are taken, the day's check-in with them.
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(valid.dump()));
    }
    DemoRun run(path);
    EXPECT_EQ(run.start(gateway(0), now), std::nullopt);
    EXPECT_EQ(run.first.orders().size(), 1);
    EXPECT_TRUE(run.first.checkedIn());
}

} // namespace
} // namespace tovra::test
