#include "demo_data.h"

#include "fake_gateway.h"
#include "fake_store.h"

#include <nlohmann/json.hpp>
#include <yaml-cpp/yaml.h>

namespace tovra::fake {

namespace {

using Json = nlohmann::ordered_json;

// In seconds, the unit of every time here.
constexpr qint64 day = 24 * 60 * 60;
constexpr qint64 gib = 1024ll * 1024 * 1024;

QByteArray text(const Json& json) { return QByteArray::fromStdString(json.dump()); }

// Used so far this period by the first account.
constexpr qint64 uploaded = 3 * gib + 512ll * 1024 * 1024;
// With `uploaded` this makes 3.5 + 41.25 = 44.75 GiB, about 22 % of the plan's 200 GiB.
constexpr qint64 downloaded = 41 * gib + 256ll * 1024 * 1024;

// An account the demo signs in to, the tokens of its sessions and its
// money (in yuan, as the gateway gives an account's money).
struct DemoUser {
    const char* email;
    const char* accessToken;
    const char* refreshToken;
    qint64 uploaded;
    qint64 downloaded;
    // Counted from `now`: 3 gives an expiry at now + 259200.
    qint64 daysLeft;
    const char* inviteCode;
    // The starting balance. A store's own balance is added to it, so the store need not be told
    // this figure.
    double balance;
    // Answered directly only without a store. serveDemoStore copies it into the store, whose
    // figure then replaces this one.
    double commission;
    double commissionTotal;
};

// The order matters: the first entry is the fallback of each lookup that does not refuse. The
// lookups return references into this array, and serveDemoData tells accounts apart by address, so
// entries must not be copied on the way. The second entry's download is 186 - 6 = 180 GiB, so that
// upload and download add up to `used`.
const DemoUser demoUsers[] = {
    {DemoAccount::email, "demo-access-token", "demo-refresh-token", uploaded, downloaded, DemoAccount::daysLeft,
     "DEMO2026", 12.5, 50, 120},
    {DemoRenewalAccount::email, "renew-access-token", "renew-refresh-token", 6 * gib,
     DemoRenewalAccount::used - 6 * gib, DemoRenewalAccount::daysLeft, "RENEW2026", 0, 8.8, 8.8},
};

// Matches exactly, unlike a sign-in; an unknown e-mail gets the first account.
const DemoUser& demoUser(const char* email)
{
    for (const DemoUser& user : demoUsers)
        if (qstrcmp(user.email, email) == 0)
            return user;
    return demoUsers[0];
}

const DemoUser& firstUser() { return demoUsers[0]; }

// The account a sign-in with `email` reaches: the second one by its e-mail,
// the first for any other.
const DemoUser& userSigningIn(const QString& email)
{
    const QString typed = email.trimmed();
    for (const DemoUser& user : demoUsers)
        if (typed.compare(QString::fromUtf8(user.email), Qt::CaseInsensitive) == 0)
            return user;
    return firstUser();
}

// The account a signed request's access token names (the first when none).
const DemoUser& userOf(const GatewayLogEntry& request)
{
    // The whole header value must match, "Bearer " included. A token that matches neither account
    // is served as the first one; nothing is refused here.
    const QByteArray authorization = request.header("authorization").value_or(QByteArray());
    for (const DemoUser& user : demoUsers)
        if (authorization == QByteArray("Bearer ") + user.accessToken)
            return user;
    return firstUser();
}

Json bodyOf(const GatewayLogEntry& request)
{
    // With exceptions off, malformed text gives a discarded value, which is not an object. It and
    // bodies such as "[1]" become an empty object, so callers can look up keys without checking
    // again.
    Json body = Json::parse(request.body.constBegin(), request.body.constEnd(), nullptr, false);
    return body.is_object() ? body : Json::object();
}

QString textOf(const Json& body, const char* key)
{
    // A missing key and a value that is not a string both give an empty text; get<std::string>()
    // would throw on a number.
    const auto it = body.find(key);
    return it != body.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Handlers wrap their data in this {"ok", "data"} envelope themselves. The bodies passed to
// setData() go without it.
FakeAnswer answer(const Json& data)
{
    return FakeAnswer::with(200, QByteArray::fromStdString(Json{{"ok", true}, {"data", data}}.dump()));
}

Json session(qint64 now, const DemoUser& user)
{
    // The tokens are fixed per account, so signing in again or refreshing gives the same ones, and
    // userOf() and refresh() can recognise them without keeping any session state.
    return Json{{"accessToken", user.accessToken},
                {"expiresAt", now + 7 * day},
                {"refreshToken", user.refreshToken},
                {"refreshExpiresAt", now + 30 * day},
                {"user", {{"id", 1001}, {"email", user.email}}}};
}

// The password is the account's store's, once it has one (a change sets
// it), else the demo's.
FakeAnswer signIn(qint64 now, const GatewayLogEntry& request, const FakeStore* store)
{
    const Json body = bodyOf(request);
    const QString typed = textOf(body, "password");
    // The store decides alone once it has a password: after a change the demo's password no longer
    // signs in. The e-mail plays no part in this check, it only chose `store` and later the
    // account. A body without a password gives an empty text here.
    const bool known = store && store->hasPassword() ? store->passwordMatches(typed)
                                                     : typed == QString::fromUtf8(DemoAccount::password);
    if (!known)
        return gatewayRefusal(401, "INVALID_CREDENTIALS", QStringLiteral("邮箱或密码错误"));
    return answer(session(now, userSigningIn(textOf(body, "email"))));
}

FakeAnswer refresh(qint64 now, const GatewayLogEntry& request)
{
    const QString token = textOf(bodyOf(request), "refreshToken");
    // Unlike userOf() there is no fallback: an unknown token, or the empty text of an unreadable
    // body, ends in the 401 below.
    for (const DemoUser& user : demoUsers)
        if (token == QString::fromUtf8(user.refreshToken))
            return answer(session(now, user));
    return gatewayRefusal(401, "UNAUTHORIZED", QStringLiteral("登录已过期，请重新登录"));
}

// The plan and usage as the store has left them (none: as at start).
Json subscription(qint64 now, const DemoUser& user, const FakeStore* store)
{
    // The single source of the usage figures: account() extends this object and
    // configurationDownload() builds its header from it, so the three answers agree.
    Json s{{"email", user.email},
           {"upload", user.uploaded},
           {"download", user.downloaded},
           {"transferEnable", DemoAccount::transferEnable},
           {"expiredAt", now + user.daysLeft * day},
           {"resetDay", 12},
           {"deviceLimit", 3}};
    if (!store)
        return s;
    // Only plan "2" changes the allowance, from 200 to 500 GiB. Buying plan "1" leaves the figure
    // set above, which is already that plan's.
    if (const auto bought = store->purchasedPlan(); bought && bought->planId == QStringLiteral("2"))
        s["transferEnable"] = 500 * gib;
    if (store->usageReset()) {
        s["upload"] = 0;
        s["download"] = 0;
    }
    return s;
}

Json account(qint64 now, const DemoUser& user, const FakeStore* store)
{
    // Starts from the usage fields, so a plan bought or a reset shows here too.
    Json a = subscription(now, user, store);
    a["allowNewPeriod"] = true;
    a["banned"] = false;
    // Money in yuan; what the store moved is in its figures.
    a["balance"] = user.balance + (store ? store->balance() : 0);
    // Replaced, not added as the balance is: the store was seeded with the account's commission,
    // and adding would count it twice.
    a["commissionBalance"] = store ? store->commission() : user.commission;
    a["commissionPending"] = 0;
    a["commissionTotal"] = user.commissionTotal;
    a["commissionRate"] = 10;
    const auto bought = store ? store->purchasedPlan() : std::nullopt;
    // The store keeps plan ids as text and the client's answers carry numbers, as plans() does:
    // "2" becomes 2. Without a purchase the account is on plan 1.
    a["planId"] = bought ? bought->planId.toInt() : 1;
    a["planName"] = bought ? bought->planName.toStdString() : std::string(DemoAccount::planName);
    Json codes = Json::array();
    // The store's list already holds the account's first code, put there by serveDemoStore; the
    // table's code is used only without a store.
    for (const QString& code : store ? store->inviteCodes() : QStringList{QString::fromUtf8(user.inviteCode)})
        codes.push_back(code.toStdString());
    a["inviteCodes"] = codes;
    a["inviteUserCount"] = 0;
    return a;
}

// The configuration download, with the usage header of the account asking.
FakeAnswer configurationDownload(qint64 now, const DemoUser& user, const FakeStore* store,
                                 const QByteArray& configuration)
{
    const Json s = subscription(now, user, store);
    // For the first account at start: "upload=3758096384; download=44291850240;
    // total=214748364800; expire=" and now + 2592000.
    const QByteArray usage = "upload=" + QByteArray::number(s["upload"].get<qint64>())
                             + "; download=" + QByteArray::number(s["download"].get<qint64>())
                             + "; total=" + QByteArray::number(s["transferEnable"].get<qint64>())
                             + "; expire=" + QByteArray::number(s["expiredAt"].get<qint64>());
    return FakeAnswer::with(200, configuration, "application/x-yaml; charset=utf-8")
        .withHeader("subscription-userinfo", usage);
}

// Ids, names, allowances and prices are repeated in serveDemoStore(), under other key names.
// Change both together, or the plans shown differ from the plans the store holds. Only plan 1 has
// a reset price, in both places.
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
    // The JSON library makes an object of a braced list whose elements are all pairs starting with
    // a text, and an array of any other. The extra pair of braces around the single notice
    // therefore makes "notices" an array of one; without it the notice itself would be the value.
    return Json{{"notices",
                 {{{"id", 1},
                   {"title", "欢迎体验 tovra"},
                   {"content", "这是本机上的演示服务：账户、套餐和节点都是演示数据，不会连接外网。"},
                   {"createdAt", now - day}}}}};
}

Json trafficLog(qint64 now)
{
    Json records = Json::array();
    // One record per day, newest first. For i = 2: 600 MiB up, 4 GiB down, their sum as total,
    // dated two days before `now`.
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
    // The order of the entries has effects in standInCoreAnswers(): the first group becomes
    // GLOBAL's current choice, and each group's first member its own. Names in the groups must
    // match the nodes' names exactly.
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

namespace {

// A YAML document as JSON: whole numbers stay numbers, other scalars texts.
Json jsonOf(const YAML::Node& node)
{
    // Recurses through maps and sequences. Keys keep the document's order because Json is the
    // ordered variant.
    switch (node.Type()) {
    case YAML::NodeType::Map: {
        Json out = Json::object();
        for (const auto& entry : node)
            out[entry.first.as<std::string>()] = jsonOf(entry.second);
        return out;
    }
    case YAML::NodeType::Sequence: {
        Json out = Json::array();
        for (const YAML::Node& item : node)
            out.push_back(jsonOf(item));
        return out;
    }
    case YAML::NodeType::Scalar: {
        const std::string text = node.Scalar();
        // yaml-cpp tags a quoted scalar "!", so a quoted "123" stays text while a plain 47911
        // becomes a number. Only digits count: a plain true, -5 or 1.5 becomes a text.
        if (node.Tag() != "!" && !text.empty() && text.find_first_not_of("0123456789") == std::string::npos)
            return std::stoll(text);
        return text;
    }
    // Null and undefined nodes.
    default:
        return nullptr;
    }
}

const char* coreType(const std::string& type)
{
    // Whatever is neither "vmess" nor "ss" is reported as Trojan, so a configuration with a
    // further type needs a case here.
    return type == "vmess" ? "Vmess" : type == "ss" ? "Shadowsocks" : "Trojan";
}

} // namespace

QByteArray standInCoreAnswers(const QByteArray& configurationJson)
{
    const Json doc = Json::parse(configurationJson.constBegin(), configurationJson.constEnd(), nullptr, false);
    // A failed parse is not an object either and ends here. Past this point each group needs a
    // name, a type and at least one member, each group other than a "select" one a "url", and each
    // proxy a name and a type: `doc` is const, so operator[] does not create what is missing.
    if (!doc.is_object() || !doc.contains("proxy-groups") || !doc.contains("proxies"))
        return "{}";
    Json proxies = Json::object();
    // `everything` becomes GLOBAL's member list, `all` the list of every name. They differ only by
    // "GLOBAL" itself, which must not be its own member.
    Json everything = Json::array();
    Json all = Json::array({"GLOBAL"});
    for (const Json& group : doc["proxy-groups"]) {
        const std::string name = group["name"];
        const bool select = group["type"] == "select";
        proxies[name] = {{"name", name},
                         {"type", select ? "Selector" : "URLTest"},
                         {"now", group["proxies"][0]},
                         {"all", group["proxies"]},
                         {"hidden", false},
                         {"udp", true},
                         {"history", Json::array()}};
        if (!select)
            proxies[name]["testUrl"] = group["url"];
        everything.push_back(name);
        all.push_back(name);
    }
    // The configuration does not list these two, yet rules and groups may name them. They also
    // keep `everything` from being empty when there are no groups.
    for (const char* builtIn : {"DIRECT", "REJECT"}) {
        proxies[builtIn] = {{"name", builtIn}, {"type", builtIn == std::string("DIRECT") ? "Direct" : "Reject"}};
        everything.push_back(builtIn);
        all.push_back(builtIn);
    }
    for (const Json& proxy : doc["proxies"]) {
        const std::string name = proxy["name"];
        proxies[name] = {{"name", name},
                         {"type", coreType(proxy["type"])},
                         {"udp", true},
                         {"xudp", false},
                         {"history", Json::array()}};
        everything.push_back(name);
        all.push_back(name);
    }
    // Last, since it needs the finished list. Groups were added first, so everything[0] is the
    // first group. The demo's configuration gives 2 groups + 2 built-in + 3 nodes = 7 members.
    proxies["GLOBAL"] = {{"name", "GLOBAL"}, {"type", "Selector"}, {"now", everything[0]}, {"all", everything}};
    // The configuration as the core reads it back ("rule" for the rules).
    Json config = doc;
    // Copied before the erase below; without rules it is an empty array.
    config["rule"] = config.value("rules", Json::array());
    config.erase("rules");
    return QByteArray::fromStdString(Json{
        {"getProxies", {{"proxies", proxies}, {"all", all}}},
        {"getConfig", config},
        {"getConfigFromData", config}}.dump());
}

QByteArray demoCoreAnswers()
{
    return standInCoreAnswers(QByteArray::fromStdString(jsonOf(YAML::Load(demoConfiguration().toStdString())).dump()));
}

void serveDemoStore(FakeStore& store, const char* email)
{
    const DemoUser& user = demoUser(email);
    // The same plans as in plans(), prices in cents: 1500 is 15 yuan.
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
    store.setInviteCodes({QString::fromUtf8(user.inviteCode)});
    store.setCommission(user.commission);
    // From here on signIn() asks the store, not the constant.
    store.setPassword(QString::fromUtf8(DemoAccount::password));
}

void serveDemoData(FakeGateway& gateway, qint64 now, const QString& supportUrl, QByteArray configuration,
                   FakeStore* store, FakeStore* renewalStore)
{
    // The store of the account asking: the second account's own when it has
    // one.
    const auto storeOf = [store, renewalStore](const DemoUser& user) {
        // Comparing addresses works because userOf(), userSigningIn() and demoUser() all return
        // references into demoUsers. The result is null without stores. The handlers hold plain
        // pointers, so the stores must live as long as requests can arrive.
        return renewalStore && &user == &demoUser(DemoRenewalAccount::email) ? renewalStore : store;
    };
    gateway.setData("/client/auth/config", text(Json{{"is_email_verify", 0}, {"is_invite_force", 0}}));
    // A sign-in has no access token yet, so the account, and with it the store whose password
    // counts, comes from the e-mail typed.
    gateway.setHandler("/client/auth/login", [now, storeOf](const GatewayLogEntry& r) {
        return signIn(now, r, storeOf(userSigningIn(textOf(bodyOf(r), "email"))));
    });
    gateway.setHandler("/client/auth/refresh", [now](const GatewayLogEntry& r) { return refresh(now, r); });
    // The account, usage and configuration follow who asks and what the
    // store did: the plan bought, the traffic reset, the commission moved,
    // the invite codes.
    gateway.setHandler("/client/account", [now, storeOf](const GatewayLogEntry& r) {
        const DemoUser& user = userOf(r);
        return answer(account(now, user, storeOf(user)));
    });
    gateway.setHandler("/client/subscription", [now, storeOf](const GatewayLogEntry& r) {
        const DemoUser& user = userOf(r);
        return answer(subscription(now, user, storeOf(user)));
    });
    // Has to come before the handler below, which captures its own copy.
    if (configuration.isEmpty())
        configuration = demoConfiguration();
    gateway.setHandler("/client/config/mihomo", [now, storeOf, configuration](const GatewayLogEntry& r) {
        const DemoUser& user = userOf(r);
        return configurationDownload(now, user, storeOf(user), configuration);
    });
    gateway.setData("/client/notices", text(notices(now)));
    gateway.setData("/client/store/plans", text(plans()));
    gateway.setData("/client/store/payment-methods", text(paymentMethods()));
    gateway.setData("/client/store/orders", text(Json{{"orders", Json::array()}}));
    gateway.setData("/client/account/traffic-log", text(trafficLog(now)));
    gateway.setData("/client/invite/records", text(Json{{"records", Json::array()}}));
    gateway.setData("/client/update/check", text(Json{{"hasUpdate", false}, {"forceUpdate", false}}));
    Json settings{{"delayMultiplier", 1}, {"delayTimeoutMs", 5000}};
    // Left out rather than sent empty when there is no page.
    if (!supportUrl.isEmpty())
        settings["supportUrl"] = supportUrl.toStdString();
    gateway.setData("/client/app-config", text(settings));
    // With `store` set, storeOf() gives a store for either account, so the dereference holds.
    if (store)
        FakeStore::serveOn(gateway, [storeOf](const GatewayLogEntry& r) -> FakeStore& { return *storeOf(userOf(r)); });
}

} // namespace tovra::fake
