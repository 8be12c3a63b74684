// The client's own requests follow the proxy run: once connected, they leave
// through the core's mixed port; suspended or stopped, they go direct; to
// 127.0.0.1 they always go direct. Every kind of request is asked: a gateway
// call, a profile download, the IP look-up and the update check.
#include "fake_gateway.h"
#include "gateway/gateway_base_urls.h"
#include "gateway/gateway_client.h"
#include "gateway/http_overrides.h"
#include "gateway/update_check.h"
#include "network/cancel_token.h"
#include "network/request.h"
#include "providers/settings_cells.h"
#include "road_fixture.h"
#include "support/loopback_http_server.h"
#include "support/stand_in_proxy.h"
#include "support/test_tls.h"

using namespace tovra;
using namespace tovra::test;

namespace {

// What the IP services answer, in every shape the IP check reads.
QByteArray ipAnswer(const QByteArray& ip)
{
    return R"({"ip":")" + ip + R"(","query":")" + ip
           + R"(","country_code":"ZZ","cc":"ZZ","countryCode":"ZZ","country":"ZZ"})";
}

const QByteArray exitIp = "203.0.113.7"; // the answer through the mixed port
const QByteArray ownIp = "198.51.100.1"; // the answer direct

class ProxyRouteTest : public SetupActionTest {
protected:
    void SetUp() override
    {
        SetupActionTest::SetUp();
        ASSERT_TRUE(gateway.listen());
        gateway.setData("/client/update/check", R"({"latestVersion":"9.9.9"})");
        target.answer("/profile", {200, "direct"});
        target.answer("/ip", {200, ipAnswer(ownIp), "application/json"});
        request().setIpServices(ipServiceTable(QStringList(ipServiceCount, viaName(target.url(u"/ip"_s)))));
        gatewayAt = [this](const QString& baseUrl) {
            GatewaySettings s;
            s.appVersion = u"1.0.0"_s;
            s.fallbackBaseUrl = baseUrl;
            s.extraCaCertificates = {testTlsCertificate()};
            s.connectTimeout = std::chrono::milliseconds(3000);
            s.receiveTimeout = std::chrono::milliseconds(3000);
            return std::make_unique<GatewayClient>(s, devices,
                                                   std::make_unique<InterimGatewayBaseUrls>(s, systemGatewayClock()));
        };
        client = gatewayAt(gateway.baseUrlFor(u"localhost"_s));
        // As start-up does.
        installHttpOverrides();
    }
    void TearDown() override
    {
        setProxyChoice(nullptr);
        QNetworkProxyFactory::setApplicationProxyFactory(nullptr);
        request().setIpServices({});
        client.reset();
        SetupActionTest::TearDown();
    }

    // The URL with "localhost" for 127.0.0.1: only that address is always
    // reached direct.
    static QString viaName(QString url) { return url.replace(u"127.0.0.1"_s, u"localhost"_s); }

    SetupAction& setup() { return cells->notifier(setupActionProvider()); }

    // The way each kind of request went, "proxy" or "direct": a gateway
    // call, a profile download, the IP look-up, the update check.
    std::string routes()
    {
        QStringList out;
        const auto tunnelledBy = [&](auto&& run) {
            const qint64 before = mixed.tunnelled;
            run();
            return mixed.tunnelled > before ? u"proxy"_s : u"direct"_s;
        };
        out.append(tunnelledBy([&] { runTask(client->requestJson(u"GET"_s, u"/client/echo"_s)); }));
        out.append(download(viaName(target.url(u"/profile"_s))));
        const Result<IpInfo> ip = runTask(request().checkIp(std::make_shared<CancelToken>()));
        out.append(!ip.data ? u"none"_s : ip.data->ip.toLatin1() == exitIp ? u"proxy"_s : u"direct"_s);
        out.append(tunnelledBy([&] { EXPECT_TRUE(runTask(checkForUpdate(*client, u"1.0.0"_s))); }));
        return out.join(u' ').toStdString();
    }
    QString download(const QString& url)
    {
        const QByteArray body = runTask(request().getFileResponseForUrl(url)).body;
        return body == mixed.body() ? u"proxy"_s : QString::fromLatin1(body);
    }

    FakeProtectedStorage deviceSecrets;
    GatewayDeviceStore devices{nullptr, deviceSecrets};
    fake::FakeGateway gateway{u"g"_s};
    LoopbackHttpServer target;
    StandInProxy mixed{ipAnswer(exitIp)};
    std::function<std::unique_ptr<GatewayClient>(const QString&)> gatewayAt;
    std::unique_ptr<GatewayClient> client;
};

} // namespace

TEST_F(ProxyRouteTest, ConnectedRequestsLeaveThroughTheMixedPortElseDirect)
{
    const std::string direct = "direct direct direct direct";
    const std::string proxied = "proxy proxy proxy proxy";
    make(1);
    cells->update(patchClashConfigProvider(), [&](PatchClashConfig p) {
        p.mixedPort = mixed.port();
        return p;
    });
    EXPECT_EQ(routes(), direct);
    EXPECT_EQ(mixed.connections, 0);

    cells->set(initProvider(), true);
    runTask(setup().updateStatus(true));
    ASSERT_TRUE(cells->read(runTimeProvider()));
    // Kept direct connections from before carry none of these.
    EXPECT_EQ(routes(), proxied);
    EXPECT_GE(mixed.count("CONNECT localhost:" + QByteArray::number(gateway.port()) + " "), 1);
    // 127.0.0.1 is always reached direct.
    EXPECT_EQ(download(target.url(u"/profile"_s)), u"direct"_s);
    const qint64 tunnelled = mixed.tunnelled;
    runTask(gatewayAt(gateway.baseUrl())->requestJson(u"GET"_s, u"/client/echo"_s));
    EXPECT_EQ(mixed.tunnelled, tunnelled);

    // On a Wi-Fi network the settings exclude: suspended.
    cells->set(excludeSSIDsProvider(), QList<QString>{u"Cafe"_s});
    cells->set(currentSSIDProvider(), u"Cafe"_s);
    EXPECT_EQ(routes(), direct);
    cells->set(currentSSIDProvider(), u"Home"_s);
    EXPECT_EQ(routes(), proxied);

    // The mixed port changed in the settings: the next request goes there.
    StandInProxy moved;
    cells->update(patchClashConfigProvider(), [&](PatchClashConfig p) {
        p.mixedPort = moved.port();
        return p;
    });
    runTask(client->requestJson(u"GET"_s, u"/client/echo"_s));
    EXPECT_GT(moved.tunnelled, 0);
    cells->update(patchClashConfigProvider(), [&](PatchClashConfig p) {
        p.mixedPort = mixed.port();
        return p;
    });

    runTask(setup().updateStatus(false));
    ASSERT_FALSE(cells->read(runTimeProvider()));
    // Kept tunnels carry none of these either.
    EXPECT_EQ(routes(), direct);
}
