#include "gateway_fixture.h"

#include "network/request.h"

#include <QDateTime>

#include <functional>

using namespace Qt::StringLiterals;

namespace tovra::test {
namespace {

using fake::FakeAnswer;

// Gives each test one running gateway, a client pointed at it and a ready session. The session is
// handed to the calls as an argument, so no sign-in has to come first.
class GatewayOperationsTest : public GatewayFixture {
protected:
    void SetUp() override
    {
        // The gateway has to exist before the client, since settings() reads the address of
        // gateway 0.
        startGateways(1);
        client = makeClient();
    }

    // The one signed request the last call sent.
    fake::GatewayLogEntry lastOperation()
    {
        // Device registration can appear in the log beside the operation and is skipped. The whole
        // log is searched, so the caller must have cleared it before the call.
        fake::GatewayLogEntry found;
        int count = 0;
        for (const auto& entry : gateway(0).requests())
            if (entry.path() != "/client/device/register") {
                found = entry;
                ++count;
            }
        // Not fatal, because a fatal check cannot be used in a function that returns a value. With
        // no match the caller gets an empty entry; with several, the last one.
        EXPECT_EQ(count, 1);
        return found;
    }

    // An exception from the task comes out of here, so a call that fails unexpectedly also fails
    // the test.
    template <typename T>
    T run(QCoro::Task<T> task)
    {
        return runTask(std::move(task));
    }

    // Declared in the derived class and so destroyed before the fixture's members. The client is
    // built on the fixture's device store and on a clock that captures the fixture, and both must
    // outlive it.
    std::unique_ptr<GatewayClient> client;
    // TOKEN-1 is what the Authorization check looks for. REFRESH-1 stands in no expected request:
    // the refresh call is given its own token.
    const GatewaySession session{u"TOKEN-1"_s, 1'800'000'000, u"7"_s, u"REFRESH-1"_s, std::nullopt};
};

// Compares method, target and body byte for byte, so the order of JSON keys and the escaping of
// the query are part of what is pinned.
TEST_F(GatewayOperationsTest, RequestsAsTheGatewayReceivesThem)
{
    // A sign-in answer, so the two session calls read without failing.
    const QByteArray signedIn = R"({"accessToken":"A","expiresAt":3600,"user":{}})";
    gateway(0).setData("/client/auth/login", signedIn);
    gateway(0).setData("/client/auth/refresh", signedIn);

    using Call = std::function<void(GatewayClient&, const GatewaySession&)>;
    // To cover a new operation add a row here; if its result cannot be read from the gateway's
    // default answer, also set data for its path above.
    struct Case {
        const char* name;
        Call call;
        QByteArray method;
        // Path and query as sent. The two queries with free text are escaped differently: the
        // update check writes a space as "+", the configuration download as "%20".
        QByteArray target;
        // Empty means no body at all. An optional argument given as empty text leaves its key out,
        // as with couponCode, method, emailCode and inviteCode, and is not sent as "".
        QByteArray body;
        // Follows the session argument, not the path: /client/app-config is called both with and
        // without a token.
        bool bearer;
    } cases[] = {
        {"authConfig", [&](auto& c, auto&) { run(c.authConfig()); }, "GET", "/client/auth/config", "", false},
        {"sendEmailCode", [&](auto& c, auto&) { run(c.sendEmailCode(u"a@b.c"_s)); }, "POST", "/client/auth/email-code",
         R"({"email":"a@b.c"})", false},
        {"register without codes", [&](auto& c, auto&) { run(c.registerAccount(u"a@b.c"_s, u""_s, u""_s, u"pw"_s)); },
         "POST", "/client/auth/register", R"({"email":"a@b.c","password":"pw"})", false},
        {"register with codes",
         [&](auto& c, auto&) { run(c.registerAccount(u"a@b.c"_s, u"123456"_s, u"INV"_s, u"pw"_s)); }, "POST",
         "/client/auth/register", R"({"email":"a@b.c","password":"pw","emailCode":"123456","inviteCode":"INV"})",
         false},
        {"login", [&](auto& c, auto&) { run(c.login(u"a@b.c"_s, u"pw"_s)); }, "POST", "/client/auth/login",
         R"({"email":"a@b.c","password":"pw"})", false},
        {"refreshSession", [&](auto& c, auto&) { run(c.refreshSession(u"R-1"_s)); }, "POST", "/client/auth/refresh",
         R"({"refreshToken":"R-1"})", false},
        {"forgotPassword", [&](auto& c, auto&) { run(c.forgotPassword(u"a@b.c"_s, u"654321"_s, u"pw2"_s)); }, "POST",
         "/client/auth/forgot", R"({"email":"a@b.c","password":"pw2","emailCode":"654321"})", false},
        {"account", [&](auto& c, auto& s) { run(c.account(s)); }, "GET", "/client/account", "", true},
        {"subscription", [&](auto& c, auto& s) { run(c.subscription(s)); }, "GET", "/client/subscription", "", true},
        {"changePassword", [&](auto& c, auto& s) { run(c.changePassword(s, u"new"_s, u"old"_s)); }, "POST",
         "/client/account/change-password", R"({"oldPassword":"old","newPassword":"new"})", true},
        {"checkIn", [&](auto& c, auto& s) { run(c.checkIn(s)); }, "POST", "/client/account/checkin", "", true},
        {"newPeriod", [&](auto& c, auto& s) { run(c.newPeriod(s)); }, "POST", "/client/account/new-period", "", true},
        {"trafficLog", [&](auto& c, auto& s) { run(c.trafficLog(s)); }, "GET", "/client/account/traffic-log", "", true},
        {"notices", [&](auto& c, auto& s) { run(c.notices(s)); }, "GET", "/client/notices", "", true},
        {"plans", [&](auto& c, auto& s) { run(c.plans(s)); }, "GET", "/client/store/plans", "", true},
        {"paymentMethods", [&](auto& c, auto& s) { run(c.paymentMethods(s)); }, "GET", "/client/store/payment-methods",
         "", true},
        {"checkCoupon", [&](auto& c, auto& s) { run(c.checkCoupon(s, u"SAVE"_s, u"7"_s)); }, "POST",
         "/client/store/coupon/check", R"({"code":"SAVE","planId":"7"})", true},
        {"createOrder without coupon",
         [&](auto& c, auto& s) { run(c.createOrder(s, u""_s, u"month_price"_s, u"7"_s)); }, "POST",
         "/client/store/order", R"({"planId":"7","period":"month_price"})", true},
        {"createOrder with coupon",
         [&](auto& c, auto& s) { run(c.createOrder(s, u"SAVE"_s, u"month_price"_s, u"7"_s)); }, "POST",
         "/client/store/order", R"({"planId":"7","period":"month_price","couponCode":"SAVE"})", true},
        {"checkoutOrder without method", [&](auto& c, auto& s) { run(c.checkoutOrder(s, u""_s, u"T1"_s)); }, "POST",
         "/client/store/order/checkout", R"({"tradeNo":"T1"})", true},
        {"checkoutOrder with method", [&](auto& c, auto& s) { run(c.checkoutOrder(s, u"alipay"_s, u"T1"_s)); }, "POST",
         "/client/store/order/checkout", R"({"tradeNo":"T1","method":"alipay"})", true},
        {"cancelOrder", [&](auto& c, auto& s) { run(c.cancelOrder(s, u"T1"_s)); }, "POST", "/client/store/order/cancel",
         R"({"tradeNo":"T1"})", true},
        {"orders", [&](auto& c, auto& s) { run(c.orders(s)); }, "GET", "/client/store/orders", "", true},
        {"orders of status 0", [&](auto& c, auto& s) { run(c.orders(s, 0)); }, "GET", "/client/store/orders?status=0",
         "", true},
        {"inviteRecords", [&](auto& c, auto& s) { run(c.inviteRecords(s)); }, "GET",
         "/client/invite/records?current=1&pageSize=10", "", true},
        {"generateInviteCode", [&](auto& c, auto& s) { run(c.generateInviteCode(s)); }, "POST", "/client/invite/code",
         "", true},
        {"transferCommission 10", [&](auto& c, auto& s) { run(c.transferCommission(s, 10)); }, "POST",
         "/client/invite/transfer", R"({"amount":10})", true},
        {"transferCommission 10.5", [&](auto& c, auto& s) { run(c.transferCommission(s, 10.5)); }, "POST",
         "/client/invite/transfer", R"({"amount":10.5})", true},
        {"clientConfig", [&](auto& c, auto&) { run(c.clientConfig(false)); }, "GET", "/client/app-config", "", false},
        {"clientConfig with a session", [&](auto& c, auto& s) { run(c.clientConfig(false, s)); }, "GET",
         "/client/app-config", "", true},
        {"updateCheck", [&](auto& c, auto&) { run(c.updateCheck(u"1.0.0 beta+1"_s)); }, "GET",
         "/client/update/check?platform=windows&version=1.0.0+beta%2B1", "", false},
        {"downloadConfig", [&](auto& c, auto& s) { run(c.downloadConfig(s)); }, "GET",
         "/client/config/mihomo?ua=tovra%2Fv1.0.0%20Platform%2Fwindows", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous row's request; otherwise lastOperation would count two.
        gateway(0).clearLog();
        c.call(*client, session);
        const auto entry = lastOperation();
        EXPECT_EQ(entry.status, 200); // the stand-in accepted its signature
        EXPECT_EQ(entry.method, c.method);
        EXPECT_EQ(entry.target, c.target);
        EXPECT_EQ(entry.body, c.body);
        // The header must be there exactly when a body is. A POST without a body, such as checkIn,
        // must not announce a type.
        EXPECT_EQ(entry.header("content-type").has_value(), !c.body.isEmpty());
        // Counted by hand because looking up one header would hide a second Authorization line.
        // Header names are compared without case, as HTTP requires.
        int authorizations = 0;
        for (const auto& [name, value] : entry.headers)
            if (name.compare("authorization", Qt::CaseInsensitive) == 0) {
                ++authorizations;
                EXPECT_EQ(value, "Bearer TOKEN-1");
            }
        EXPECT_EQ(authorizations, c.bearer ? 1 : 0);
    }

    // The configuration download asks for YAML or text.
    gateway(0).clearLog();
    run(client->downloadConfig(session));
    EXPECT_EQ(lastOperation().header("accept"), "application/x-yaml,text/plain,*/*");

    // A forced settings fetch asks past caches, with the time in its query.
    gateway(0).clearLog();
    // Taken before the call, with a second reading after it, so the stamp must fall between the
    // two. This works because advanceMs is 0 and the client's clock equals the system clock.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    run(client->clientConfig(true));
    const auto forced = lastOperation();
    EXPECT_EQ(forced.status, 200);
    // Compares the path alone, since the target carries a time that changes from run to run.
    EXPECT_EQ(forced.path(), "/client/app-config");
    // A missing parameter becomes "x", which converts to 0 and fails the lower bound.
    const qint64 stamp = forced.query("_").value_or("x").toLongLong();
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, QDateTime::currentMSecsSinceEpoch());
    EXPECT_EQ(forced.header("cache-control"), "no-cache");
    EXPECT_EQ(forced.header("pragma"), "no-cache");
}

// The two encoders differ in the space and in the characters !*'(). "1.0.0 beta+1" becomes
// 1.0.0+beta%2B1 as a form value and 1.0.0%20beta%2B1 as a component; a literal plus is escaped in
// both, or it would be read back as a space. Text beyond ASCII is escaped per UTF-8 byte, three
// for each of the two characters here.
TEST(GatewayQueryEncoding, FormAndUriComponent)
{
    struct Case {
        QString input;
        QString form;
        QString component;
    } cases[] = {
        {u"1.0.0 beta+1"_s, u"1.0.0+beta%2B1"_s, u"1.0.0%20beta%2B1"_s},
        {u"tovra/v1.0.0 Platform/windows"_s, u"tovra%2Fv1.0.0+Platform%2Fwindows"_s,
         u"tovra%2Fv1.0.0%20Platform%2Fwindows"_s},
        {u"a-b_c.d~e"_s, u"a-b_c.d~e"_s, u"a-b_c.d~e"_s},
        {u"!*'()"_s, u"%21%2A%27%28%29"_s, u"!*'()"_s},
        {u"&=?#%"_s, u"%26%3D%3F%23%25"_s, u"%26%3D%3F%23%25"_s},
        {u"版本"_s, u"%E7%89%88%E6%9C%AC"_s, u"%E7%89%88%E6%9C%AC"_s},
        {u""_s, u""_s, u""_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gateway::formEncodeQueryValue(c.input), c.form) << c.input.toStdString();
        EXPECT_EQ(gateway::encodeUriComponent(c.input), c.component) << c.input.toStdString();
    }
}

// Shows which list items survive and what fills a missing field. Plans, notices, orders and
// payment methods drop items that lack what identifies them, while traffic and invitation records
// keep any object.
TEST_F(GatewayOperationsTest, TextAndListResults)
{
    // The default text stands in for a missing or null message. An empty message is an answer of
    // its own and stays empty; numbers, lists and objects are turned into compact JSON text.
    struct TextCase {
        QByteArray data;
        QString expected;
    } texts[] = {
        {"{}", u"签到成功"_s},
        {R"({"message":""})", u""_s},
        {R"({"message":null})", u"签到成功"_s},
        {R"({"message":"已签到，获得 1 GB"})", u"已签到，获得 1 GB"_s},
        {R"({"message":12})", u"12"_s},
        {R"({"message":1.5})", u"1.5"_s},
        {R"({"message":[1,"a"]})", uR"([1,"a"])"_s},
        {R"({"message":{"k":true}})", uR"({"k":true})"_s},
    };
    for (const auto& c : texts) {
        gateway(0).setData("/client/account/checkin", c.data);
        EXPECT_EQ(run(client->checkIn(session)), c.expected) << c.data.toStdString();
    }

    // A value that is not a list reads as an empty list, not as a failure.
    gateway(0).setData("/client/store/plans", R"({"plans":"text"})");
    EXPECT_TRUE(run(client->plans(session)).isEmpty());
    // Of three items one is left: 3 is no object and {} has no id. The numeric id 7 becomes text,
    // and the missing name gets its default.
    gateway(0).setData("/client/store/plans", R"({"plans":[3,{},{"id":7}]})");
    const auto plans = run(client->plans(session));
    // Fatal, because the next lines index the list.
    ASSERT_EQ(plans.size(), 1);
    EXPECT_EQ(plans[0].id, u"7"_s);
    EXPECT_EQ(plans[0].name, u"套餐"_s);

    // The first notice has blank content and the third no id, so the second alone remains.
    gateway(0).setData("/client/notices",
                       R"({"notices":[{"id":"1","content":"   "},{"id":"2","content":"hi"},{"content":"no id"}]})");
    const auto notices = run(client->notices(session));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].id, u"2"_s);
    EXPECT_EQ(notices[0].title, u"公告"_s);

    // An order needs a trade number that is not empty. The status becomes text and the amount
    // "990" becomes a number.
    gateway(0).setData("/client/store/orders",
                       R"({"orders":[{"tradeNo":""},{"status":1},{"tradeNo":"T9","status":3,"totalAmount":"990"}]})");
    const auto orders = run(client->orders(session, 0));
    ASSERT_EQ(orders.size(), 1);
    EXPECT_EQ(orders[0].tradeNo, u"T9"_s);
    EXPECT_EQ(orders[0].status, u"3"_s);
    EXPECT_EQ(orders[0].totalAmount, 990.0);

    gateway(0).setData("/client/store/payment-methods", R"({"methods":[{"id":""},{"id":"alipay"},{"name":"x"}]})");
    const auto methods = run(client->paymentMethods(session));
    ASSERT_EQ(methods.size(), 1);
    EXPECT_EQ(methods[0].name, u"支付方式"_s);

    // Traffic and invitation records keep every object.
    gateway(0).setData("/client/account/traffic-log", R"({"records":[{},{"upload":"5"},"x"]})");
    const auto traffic = run(client->trafficLog(session));
    ASSERT_EQ(traffic.size(), 2);
    // Here a counter written as text is read as 5; the account record treats its own counters
    // differently.
    EXPECT_EQ(traffic[1].upload, 5);
    gateway(0).setData("/client/invite/records", R"({"records":[{"amount":"12.5"},{}]})");
    const auto invites = run(client->inviteRecords(session));
    ASSERT_EQ(invites.size(), 2);
    EXPECT_EQ(invites[0].amount, 12.5);

    // An envelope without an object "data" fails where a record is read.
    gateway(0).setData("/client/account", "[1]");
    // setData supplies the "data" part, so the envelope is valid and the list [1] is what fails.
    // There is no status because the gateway answered 200.
    const auto e = failureOf<GatewayException>(client->account(session));
    EXPECT_EQ(e.message(), u"Gateway error"_s);
    EXPECT_EQ(e.code(), std::nullopt);
    EXPECT_EQ(e.statusCode(), std::nullopt);
    // setOperationAnswer replaces the whole answer, envelope included, which is how a failure
    // inside a 200 is produced.
    gateway(0).setOperationAnswer("/client/account",
                                  FakeAnswer::with(200, R"({"ok":false,"error":{"code":"X_Y","message":"nope"}})"));
    const auto refused = failureOf<GatewayException>(client->account(session));
    EXPECT_EQ(refused.message(), u"nope"_s);
    EXPECT_EQ(refused.code(), u"X_Y"_s);
}

// Pins how loosely written values are read, which differs from field to field. Making the readers
// uniform would change these results.
TEST_F(GatewayOperationsTest, SessionsAndAccounts)
{
    // Read once before the loop, so results for relative lifetimes may lie a little later than
    // computed from it.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // One number can mean three things. 1700000000000 is taken as milliseconds and divided by
    // 1000, 1700000000 as a point in seconds, and 3600 as a lifetime added to now. Zero or less
    // gives now plus 2,592,000 seconds, which is 30 days. Digits in a text count as a number;
    // other text and null do not.
    struct ExpiryCase {
        const char* expiresAt;
        std::optional<qint64> expected; // none: the sign-in fails
    } expiries[] = {
        {"1700000000000", 1'700'000'000}, {"1700000000", 1'700'000'000}, {"3600", now + 3600},
        {"0", now + 2'592'000},           {"-5", now + 2'592'000},       {R"("0")", now + 2'592'000},
        {R"("soon")", std::nullopt},      {"null", std::nullopt},
    };
    for (const auto& c : expiries) {
        SCOPED_TRACE(c.expiresAt);
        // The value is pasted into the JSON unquoted, so a text case has to bring its own quotes.
        gateway(0).setData("/client/auth/login",
                           QByteArray(R"({"accessToken":"A","expiresAt":)") + c.expiresAt + R"(,"user":{}})");
        if (!c.expected) {
            const auto e = failureOf<GatewayException>(client->login(u"a@b.c"_s, u"pw"_s));
            EXPECT_EQ(e.message(), u"Invalid gateway login response"_s);
            EXPECT_EQ(e.code(), std::nullopt);
            continue;
        }
        const GatewaySession s = run(client->login(u"a@b.c"_s, u"pw"_s));
        // Five seconds of slack cover the time between reading now and the client's own reading of
        // its clock.
        EXPECT_NEAR(double(s.expiresAt), double(*c.expected), 5.0);
    }
    // A missing key fails just as null does.
    gateway(0).setData("/client/auth/login", R"({"accessToken":"A","user":{}})");
    EXPECT_EQ(failureOf<GatewayException>(client->login(u"a@b.c"_s, u"pw"_s)).message(),
              u"Invalid gateway login response"_s);

    const QByteArray signedIn = R"({"accessToken":"A","expiresAt":1700000000,"user":{}})";
    gateway(0).setData("/client/auth/login", signedIn);
    gateway(0).setData("/client/auth/refresh", signedIn);
    // The answer names no user, so sign-in falls back to the email it was called with. A refresh
    // has no email to use and gives "unknown".
    EXPECT_EQ(run(client->login(u"a@b.c"_s, u"pw"_s)).userId, u"a@b.c"_s);
    EXPECT_EQ(run(client->refreshSession(u"R"_s)).userId, u"unknown"_s);

    // The upload counter accepts a JSON number only, so the text "1024" reads as 0. The expiry
    // accepts text, even with spaces around it.
    gateway(0).setData("/client/account", R"({"upload":"1024","download":2048,"expiredAt":" 1700000000 "})");
    const GatewayAccount account = run(client->account(session));
    EXPECT_EQ(account.upload, 0);
    EXPECT_EQ(account.download, 2048);
    EXPECT_EQ(account.expiredAt, 1'700'000'000);

    // Text counts as true when it spells "true" in any case, but it is not trimmed, so " true" is
    // false. A number is true when it is not 0.
    struct FlagCase {
        const char* value;
        bool expected;
    } flags[] = {{R"("TRUE")", true}, {R"(" true")", false}, {"2", true}, {R"("yes")", false}, {"0", false}};
    for (const auto& c : flags) {
        gateway(0).setData("/client/account", QByteArray(R"({"allowNewPeriod":)") + c.value + '}');
        EXPECT_EQ(run(client->account(session)).allowNewPeriod, c.expected) << c.value;
    }

    // Codes are gathered from the three keys in turn, from texts, objects and nested lists. They
    // are trimmed, and empty or repeated ones dropped: A1, A1, B2, C3, "" and A1 leave A1, B2, C3.
    gateway(0).setData(
        "/client/account",
        R"({"inviteCode":" A1 ","inviteCodes":["A1",{"token":"B2"},["C3",""]],"invites":[{"code":"A1"}]})");
    const GatewayAccount invited = run(client->account(session));
    EXPECT_EQ(invited.inviteCode, u"A1"_s);
    EXPECT_EQ(invited.inviteCodes, (QList<QString>{u"A1"_s, u"B2"_s, u"C3"_s}));

    // As with the account, the quota needs a real number and "10" reads as 0, while the reset day
    // accepts text.
    gateway(0).setData("/client/subscription", R"({"email":"a@b.c","transferEnable":"10","resetDay":"3"})");
    const GatewaySubscription subscription = run(client->subscription(session));
    EXPECT_EQ(subscription.email, u"a@b.c"_s);
    EXPECT_EQ(subscription.transferEnable, 0);
    EXPECT_EQ(subscription.resetDay, 3);

    // The number 1 and the boolean true are not equivalent here: one of the two flags comes out
    // set, the other does not.
    gateway(0).setData("/client/auth/config", R"({"is_email_verify":1,"is_invite_force":true})");
    EXPECT_EQ(run(client->authConfig()), (GatewayAuthConfig{true, false}));
}

// A failed call carries the calls that led to its failure, taken where it
// was raised, and nothing the call was given.
TEST_F(GatewayOperationsTest, AFailedCallCarriesTheTraceOfWhereItWasRaised)
{
    // Hides the member of the same name, so the call goes through a client of its own on the same
    // gateway and device store.
    auto client = makeClient();
    gateway(0).setOperationAnswer(
        "/client/auth/login",
        FakeAnswer::with(401, R"({"ok":false,"error":{"code":"INVALID_CREDENTIALS","message":"wrong password"}})"));
    // The exception is returned by value and copied again into the exception_ptr below, so the
    // trace has to travel inside the exception object.
    const auto refused = failureOf<GatewayException>(client->login(u"a@b.c"_s, u"secret-pw"_s));
    EXPECT_EQ(refused.message(), u"wrong password"_s);
    const QString trace = stackOf(std::make_exception_ptr(refused));
    EXPECT_TRUE(trace.startsWith(u"#0 "_s)) << trace.toStdString();
    // Asks for several lines, since a single frame would not show the calls that led to the
    // failure.
    EXPECT_GE(trace.count(u'\n'), 3) << trace.toStdString();
    EXPECT_FALSE(trace.contains(u"secret-pw"_s));
    EXPECT_FALSE(trace.contains(u"a@b.c"_s));
}

// This call accepts a payload of nearly any kind and still returns an account record, with the
// codes filled in and the fields checked below left at their defaults.
TEST_F(GatewayOperationsTest, InviteCodePayloadsOfEveryKind)
{
    struct Case {
        QByteArray data;
        // The first code found, or none. For the object row it differs from the first list entry:
        // the single code prefers "code" and gives Y, while the list starts with "inviteCode" and
        // gives X, Y.
        std::optional<QString> code;
        QList<QString> codes;
    } cases[] = {
        {R"("ABC")", u"ABC"_s, {u"ABC"_s}},
        {"null", std::nullopt, {}},
        {"42", u"42"_s, {u"42"_s}},
        {"true", std::nullopt, {}},
        {R"(["A","B","A"])", u"A"_s, {u"A"_s, u"B"_s, u"A"_s}}, // a list may repeat a code
        // "code" comes before "inviteCode" in one payload object.
        {R"({"inviteCode":"X","code":"Y"})", u"Y"_s, {u"X"_s, u"Y"_s}},
        {R"({"upload":5})", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data.toStdString());
        // The data is bare here, not an object with a "code" key, so the general rule that "data"
        // must be an object does not hold for this operation.
        gateway(0).setData("/client/invite/code", c.data);
        const GatewayAccount account = run(client->generateInviteCode(session));
        EXPECT_EQ(account.inviteCode, c.code);
        EXPECT_EQ(account.inviteCodes, c.codes);
        EXPECT_EQ(account.email, std::nullopt);
        EXPECT_EQ(account.download, 0);
    }
    // "ok" not true fails whatever "data" is.
    gateway(0).setOperationAnswer("/client/invite/code", FakeAnswer::with(200, R"({"ok":"true","data":"ABC"})"));
    EXPECT_EQ(failureOf<GatewayException>(client->generateInviteCode(session)).message(), u"Gateway error"_s);
}

// The download returns the body untouched, whatever its content type, and takes the usage figures
// from a header. Refusals still become exceptions, but their body is not parsed as JSON.
TEST_F(GatewayOperationsTest, ConfigurationDownload)
{
    const QByteArray yaml = "proxies:\n  - name: a\n";
    gateway(0).setOperationAnswer("/client/config/mihomo", FakeAnswer::with(200, yaml, "application/x-yaml"));
    const GatewayConfigDownload plain = run(client->downloadConfig(session));
    EXPECT_EQ(plain.bytes, yaml);
    // Without the header the figures stay at their defaults and the download still succeeds.
    EXPECT_EQ(plain.subscriptionInfo, SubscriptionInfo{});
    EXPECT_FALSE(toString(plain).contains(u"proxies"_s)); // the bytes stay out of the text form

    gateway(0).setOperationAnswer(
        "/client/config/mihomo",
        FakeAnswer::with(200, yaml, "text/plain")
            .withHeader("subscription-userinfo", "upload=1; download=2; total=3; expire=1700000000"));
    const GatewayConfigDownload counted = run(client->downloadConfig(session));
    // The header's four values arrive in the order upload, download, total, expire.
    EXPECT_EQ(counted.subscriptionInfo, (SubscriptionInfo{1, 2, 3, 1'700'000'000}));

    // A JSON body is not decoded: the bytes are the configuration.
    gateway(0).setOperationAnswer("/client/config/mihomo", FakeAnswer::with(200, R"({"ok":true})"));
    EXPECT_EQ(run(client->downloadConfig(session)).bytes, R"({"ok":true})");

    // A refusal is read as the bytes it came as: its text is the message,
    // and the code comes from the status.
    const QByteArray refusal = R"({"ok":false,"error":{"message":"session expired"}})";
    gateway(0).setOperationAnswer("/client/config/mihomo", FakeAnswer::with(401, refusal, "application/json"));
    const auto e = failureOf<GatewayException>(client->downloadConfig(session));
    // The message is the entire JSON text and not "session expired", because the body reached the
    // error reader as bytes.
    EXPECT_EQ(e.message(), QString::fromUtf8(refusal));
    EXPECT_EQ(e.statusCode(), 401);
    EXPECT_EQ(e.code(), u"UNAUTHORIZED"_s);

    gateway(0).setOperationAnswer("/client/config/mihomo",
                                  FakeAnswer::with(503, "<html>Service Unavailable</html>", "text/html"));
    const auto down = failureOf<GatewayException>(client->downloadConfig(session));
    // An HTML page is never shown as the message; the fallback text with the status takes its
    // place.
    EXPECT_EQ(down.message(), u"Gateway request failed (503)"_s);
    EXPECT_EQ(down.code(), u"UPSTREAM_ERROR"_s);
}

// Whatever "data" holds, an operation gives its record, an empty list or a
// GatewayException: never a crash, a hang or another error.
TEST_F(GatewayOperationsTest, HostileDataNeverBreaksAnOperation)
{
    // One object with 300,000 keys. Checking each key against the earlier ones would take about 45
    // billion comparisons, so a hang here points to the key budget.
    QByteArray manyKeys = "{";
    for (int i = 0; i < 300'000; ++i)
        manyKeys += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":0";
    manyKeys += '}';
    // The items carry id, content and tradeNo together, so the same list passes the filters for
    // plans, notices and orders and the readers really build long results.
    QByteArray manyItems = "[";
    for (int i = 0; i < 100'000; ++i)
        manyItems += (i ? ",{\"id\":" : "{\"id\":") + QByteArray::number(i) + ",\"content\":\"x\",\"tradeNo\":\"t\"}";
    manyItems += ']';
    // 250 levels still parse, as the account read at the end of this test shows. 5,000 levels are
    // there to prove that nesting is bounded.
    const QByteArray deep = QByteArray(250, '[') + QByteArray(250, ']');
    const QByteArray tooDeep = QByteArray(5000, '[') + QByteArray(5000, ']');
    // One object with keys that many operations read, with values mostly of the wrong kind.
    // "1e999" is beyond the range of a double, and the deep list under "inviteCodes" exercises the
    // reader that walks nested lists.
    const QByteArray wrongKinds =
        R"({"message":{"a":[1]},"plans":{"id":1},"notices":7,"orders":null,"records":"x","methods":[[{"id":1}]],)"
        R"("accessToken":5,"expiresAt":{},"user":[],"upload":[1],"expiredAt":{"x":1},"allowNewPeriod":[],)"
        R"("inviteCode":{"code":{"deeper":1}},"inviteCodes":)"
        + deep + R"(,"id":{},"name":[],"type":"x","value":"1e999","checkoutData":[1,{"a":null}]})";
    const QList<QByteArray> payloads{
        "null",
        "true",
        "0",
        "-1",
        "1e308",
        R"("")",
        R"("text")",
        "[]",
        "{}",
        deep,
        tooDeep,
        wrongKinds,
        manyItems,
        manyKeys,
        // Data keys that are lists of the huge kinds.
        R"({"plans":)" + manyItems + R"(,"notices":)" + manyItems + R"(,"orders":)" + manyItems + "}",
        // Not JSON at all.
        "{",
        "nul",
        "\"\\ud800\"",
    };
    // Has to match the calls below. An operation whose path is missing here would run against the
    // gateway's default answer and prove nothing about the payload.
    const QByteArray paths[] = {
        "/client/auth/config",           "/client/auth/login",          "/client/account",     "/client/subscription",
        "/client/account/checkin",       "/client/account/traffic-log", "/client/notices",     "/client/store/plans",
        "/client/store/payment-methods", "/client/store/coupon/check",  "/client/store/order", "/client/store/orders",
        "/client/invite/records",        "/client/invite/code",         "/client/app-config",  "/client/update/check"};
    for (const QByteArray& data : payloads) {
        // Cut to 60 bytes because some payloads are several megabytes long.
        SCOPED_TRACE(data.left(60).toStdString());
        for (const QByteArray& path : paths)
            gateway(0).setData(path, data);
        // The result is dropped; what counts is that the call ends. Only the two exception types
        // named here are tolerated, so any other one escapes and fails the test.
        const auto survive = [&](auto task) {
            try {
                runTask(std::move(task));
            } catch (const GatewayException&) {
            } catch (const RequestException&) {
                // An answer above the size limit fails a POST in the HTTP client.
            }
        };
        survive(client->authConfig());
        survive(client->login(u"a@b.c"_s, u"pw"_s));
        survive(client->account(session));
        survive(client->subscription(session));
        survive(client->checkIn(session));
        survive(client->trafficLog(session));
        survive(client->notices(session));
        survive(client->plans(session));
        survive(client->paymentMethods(session));
        survive(client->checkCoupon(session, u"c"_s, u"1"_s));
        survive(client->createOrder(session, u""_s, u"month_price"_s, u"1"_s));
        survive(client->orders(session, 0));
        survive(client->inviteRecords(session));
        survive(client->generateInviteCode(session));
        survive(client->updateCheck(u"1.0.0"_s));
        // The settings never fail.
        const GatewayClientConfig config = run(client->clientConfig(false));
        // Called through run and not survive, so even a GatewayException would fail the test. 5000
        // is the default, which has to hold for each payload.
        EXPECT_EQ(config.normalizedDelayTimeoutMs(), 5000);
    }
    // The readers gave defaults where kinds were wrong.
    gateway(0).setData("/client/account", wrongKinds);
    // Succeeds although the fields are unusable: the list under "upload" reads as 0, the object
    // under "expiredAt" as none, and the list under "allowNewPeriod" as false.
    const GatewayAccount account = run(client->account(session));
    EXPECT_EQ(account.upload, 0);
    EXPECT_EQ(account.expiredAt, std::nullopt);
    EXPECT_FALSE(account.allowNewPeriod);
    gateway(0).setData("/client/store/plans", R"({"plans":)" + manyItems + "}");
    // A long but well-formed list comes back whole, so the guards above must not cut or refuse it.
    EXPECT_EQ(run(client->plans(session)).size(), 100'000);
}

} // namespace
} // namespace tovra::test

namespace tovra::test {
namespace {

// Objects of many keys cost their square to index, so a body whose objects
// would take too long is read as text rather than parsed.
TEST(GatewayJsonShape, DepthAndKeyBudget)
{
    // Builds a flat object with the given number of distinct keys, named k0, k1 and so on.
    auto object = [](int keys, const QByteArray& keyPrefix = "k") {
        QByteArray text = "{";
        for (int i = 0; i < keys; ++i)
            text += (i ? ",\"" : "\"") + keyPrefix + QByteArray::number(i) + "\":0";
        return text + '}';
    };
    struct Case {
        const char* name;
        QByteArray text;
        // Inclusive: four nested lists pass a limit of 4 and five do not. Brackets inside texts
        // add no depth.
        int maxDepth;
        // Counts pairs of keys within one object, n * (n - 1) / 2, summed over the objects. 100
        // keys cost 4950 and just fit, 101 cost 5050 and do not. Two objects of 10 cost 45 each
        // and fit in 90 but not in 89; an object with one key costs nothing. Lists are free, and a
        // nested object is counted apart from its parent, so the row with two keys outside and two
        // inside costs 1 + 1.
        qint64 budget;
        bool expected;
    } cases[] = {
        {"flat", object(100), 4, 100 * 99 / 2, true},
        {"one key too many", object(101), 4, 100 * 99 / 2, false},
        {"lists are free", "[" + QByteArray(100'000, '1').replace("1", "1,") + "1]", 4, 0, true},
        {"colons in texts are no keys", R"({"a":"::::::","b":"\":\":"})", 4, 1, true},
        {"objects add up", "[" + object(10) + "," + object(10) + "]", 4, 90, true},
        {"objects add up past the budget", "[" + object(10) + "," + object(10) + "," + object(1) + "]", 4, 89, false},
        {"nested objects count apart", R"({"a":{"b":1,"c":2},"d":3})", 4, 2, true},
        {"depth", "[[[[]]]]", 4, 0, true},
        {"too deep", "[[[[[]]]]]", 4, 0, false},
        {"brackets in texts", R"(["[[[[[[", "{{{{{{"])", 2, 0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jsonShapeWithin(c.text, c.maxDepth, c.budget), c.expected) << c.name;
}

} // namespace
} // namespace tovra::test
