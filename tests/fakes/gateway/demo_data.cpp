#include "demo_data.h"

#include "fake_gateway.h"
#include "fake_store.h"

#include <nlohmann/json.hpp>

namespace tovra::fake {

namespace {

using Json = nlohmann::ordered_json;

constexpr qint64 day = 24 * 60 * 60;
constexpr qint64 gib = 1024ll * 1024 * 1024;

QByteArray text(const Json& json) { return QByteArray::fromStdString(json.dump()); }

Json session(qint64 now)
{
    return Json{{"accessToken", "demo-access-token"},
                {"expiresAt", now + 7 * day},
                {"refreshToken", "demo-refresh-token"},
                {"refreshExpiresAt", now + 30 * day},
                {"user", {{"id", 1001}, {"email", DemoAccount::email}}}};
}

// Used so far this period.
constexpr qint64 uploaded = 3 * gib + 512ll * 1024 * 1024;
constexpr qint64 downloaded = 41 * gib + 256ll * 1024 * 1024;

Json subscription(qint64 now)
{
    return Json{{"email", DemoAccount::email},
                {"upload", uploaded},
                {"download", downloaded},
                {"transferEnable", DemoAccount::transferEnable},
                {"expiredAt", now + DemoAccount::daysLeft * day},
                {"resetDay", 12},
                {"deviceLimit", 3}};
}

// The plan, usage and money as the store has left them (none: as at start).
Json subscription(qint64 now, const FakeStore* store)
{
    Json s = subscription(now);
    if (!store)
        return s;
    if (const auto bought = store->purchasedPlan(); bought && bought->planId == QStringLiteral("2"))
        s["transferEnable"] = 500 * gib;
    if (store->usageReset()) {
        s["upload"] = 0;
        s["download"] = 0;
    }
    return s;
}

Json account(qint64 now, const FakeStore* store = nullptr)
{
    Json a = subscription(now, store);
    a["allowNewPeriod"] = true;
    a["banned"] = false;
    a["balance"] = store ? 1250 + store->balance() : 1250;
    a["commissionBalance"] = store ? store->commission() : 0;
    a["commissionPending"] = 0;
    a["commissionTotal"] = 5000;
    a["commissionRate"] = 10;
    const auto bought = store ? store->purchasedPlan() : std::nullopt;
    a["planId"] = bought ? bought->planId.toInt() : 1;
    a["planName"] = bought ? bought->planName.toStdString() : std::string(DemoAccount::planName);
    Json codes = Json::array();
    for (const QString& code : store ? store->inviteCodes() : QStringList{QStringLiteral("DEMO2026")})
        codes.push_back(code.toStdString());
    a["inviteCodes"] = codes;
    a["inviteUserCount"] = 0;
    return a;
}

Json plans()
{
    // Prices in cents.
    return Json{{"plans",
                 {{{"id", 1},
                   {"name", DemoAccount::planName},
                   {"description", "每月 200 GB，3 台设备同时在线"},
                   {"transferEnable", DemoAccount::transferEnable},
                   {"monthPrice", 1500},
                   {"quarterPrice", 4200},
                   {"yearPrice", 15000},
                   {"resetPrice", 500}},
                  {{"id", 2},
                   {"name", "高级版"},
                   {"description", "每月 500 GB，5 台设备同时在线"},
                   {"transferEnable", 500 * gib},
                   {"monthPrice", 2800},
                   {"quarterPrice", 7800},
                   {"yearPrice", 28000}}}}};
}

Json paymentMethods()
{
    return Json{{"methods",
                 {{{"id", 1}, {"name", "支付宝"}, {"payment", "alipay"}},
                  {{"id", 2}, {"name", "微信支付"}, {"payment", "wechat"}}}}};
}

Json notices(qint64 now)
{
    return Json{{"notices",
                 {{{"id", 1},
                   {"title", "欢迎体验 tovra"},
                   {"content", "这是本机上的演示服务：账户、套餐和节点都是演示数据，不会连接外网。"},
                   {"createdAt", now - day}}}}};
}

Json trafficLog(qint64 now)
{
    Json records = Json::array();
    for (qint64 i = 1; i <= 3; ++i)
        records.push_back({{"upload", i * 300 * 1024 * 1024},
                           {"download", i * 2 * gib},
                           {"total", i * 300 * 1024 * 1024 + i * 2 * gib},
                           {"serverRate", "1"},
                           {"recordAt", now - i * day}});
    return Json{{"records", records}};
}

} // namespace

QByteArray demoConfiguration()
{
    return R"(mixed-port: 7890
mode: rule
log-level: info
proxies:
  - name: "演示节点 香港 01"
    type: ss
    server: 127.0.0.1
    port: 47911
    cipher: aes-128-gcm
    password: "demo"
  - name: "演示节点 日本 01"
    type: ss
    server: 127.0.0.1
    port: 47912
    cipher: aes-128-gcm
    password: "demo"
  - name: "演示节点 新加坡 01"
    type: trojan
    server: 127.0.0.1
    port: 47913
    password: "demo"
    sni: localhost
    skip-cert-verify: true
proxy-groups:
  - name: "节点选择"
    type: select
    proxies:
      - "自动选择"
      - "演示节点 香港 01"
      - "演示节点 日本 01"
      - "演示节点 新加坡 01"
  - name: "自动选择"
    type: url-test
    url: "http://127.0.0.1/generate_204"
    interval: 300
    proxies:
      - "演示节点 香港 01"
      - "演示节点 日本 01"
      - "演示节点 新加坡 01"
rules:
  - "IP-CIDR,127.0.0.0/8,DIRECT"
  - "MATCH,节点选择"
)";
}

void serveDemoStore(FakeStore& store)
{
    store.setPlans({{QStringLiteral("1"),
                     QString::fromUtf8(DemoAccount::planName),
                     DemoAccount::transferEnable,
                     {{QStringLiteral("month_price"), 1500},
                      {QStringLiteral("quarter_price"), 4200},
                      {QStringLiteral("year_price"), 15000},
                      {QStringLiteral("reset_price"), 500}}},
                    {QStringLiteral("2"),
                     QStringLiteral("高级版"),
                     500 * gib,
                     {{QStringLiteral("month_price"), 2800},
                      {QStringLiteral("quarter_price"), 7800},
                      {QStringLiteral("year_price"), 28000}}}});
    store.setCoupons({{QString::fromUtf8(DemoAccount::coupon), QStringLiteral("演示九折券"), 2, 10}});
    store.setInviteCodes({QStringLiteral("DEMO2026")});
    store.setCommission(5000);
}

void serveDemoData(FakeGateway& gateway, qint64 now, const QString& supportUrl, QByteArray configuration,
                   FakeStore* store)
{
    gateway.setData("/client/auth/config", text(Json{{"is_email_verify", 0}, {"is_invite_force", 0}}));
    gateway.setData("/client/auth/login", text(session(now)));
    gateway.setData("/client/auth/refresh", text(session(now)));
    gateway.setData("/client/account", text(account(now)));
    gateway.setData("/client/subscription", text(subscription(now)));
    gateway.setData("/client/notices", text(notices(now)));
    gateway.setData("/client/store/plans", text(plans()));
    gateway.setData("/client/store/payment-methods", text(paymentMethods()));
    gateway.setData("/client/store/orders", text(Json{{"orders", Json::array()}}));
    gateway.setData("/client/account/traffic-log", text(trafficLog(now)));
    gateway.setData("/client/invite/records", text(Json{{"records", Json::array()}}));
    gateway.setData("/client/update/check", text(Json{{"hasUpdate", false}, {"forceUpdate", false}}));
    Json settings{{"delayMultiplier", 1}, {"delayTimeoutMs", 5000}};
    if (!supportUrl.isEmpty())
        settings["supportUrl"] = supportUrl.toStdString();
    gateway.setData("/client/app-config", text(settings));
    const qint64 expire = now + DemoAccount::daysLeft * day;
    const QByteArray usage = "upload=" + QByteArray::number(uploaded) + "; download=" + QByteArray::number(downloaded)
                             + "; total=" + QByteArray::number(DemoAccount::transferEnable)
                             + "; expire=" + QByteArray::number(expire);
    gateway.setOperationAnswer(
        "/client/config/mihomo",
        FakeAnswer::with(200, configuration.isEmpty() ? demoConfiguration() : std::move(configuration),
                         "application/x-yaml; charset=utf-8")
            .withHeader("subscription-userinfo", usage));
    if (store) {
        store->serveOn(gateway);
        // The account follows what was bought, transferred and generated.
        store->onChanged([&gateway, store, now] {
            gateway.setData("/client/account", text(account(now, store)));
            gateway.setData("/client/subscription", text(subscription(now, store)));
        });
        gateway.setData("/client/account", text(account(now, store)));
    }
}

} // namespace tovra::fake
