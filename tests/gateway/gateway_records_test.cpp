/*
 * Checks how JSON from the gateway is turned into typed values and records. The tests build up in
 * layers: first the readers for single values, then session expiry and login sessions, then
 * account, store and notice records that rest on the same rules, and last wrong-typed, deeply
 * nested and very large input. Most tests hold a table of JSON texts with expected results, run
 * each text through json() and a reader, and compare with ==. The tests share no state, and those
 * about expiry pass in a fixed current time, so their results don't depend on the clock.
 */
#include "gateway/gateway_records.h"

#include "gateway/gateway_exception.h"

#include <gtest/gtest.h>

#include <string>

using namespace Qt::StringLiterals;

namespace tovra {
namespace {

using namespace gateway;

// Malformed text makes parse throw, so a typo in a table row shows up as an exception and not as a
// wrong value.
Json json(const char* text) { return Json::parse(text); }

// Lists nested `depth` deep around a value, built without copying.
Json nested(int depth, Json inner)
{
    // Depth 0 adds no list at all and hands the value straight back.
    if (depth == 0)
        return inner;
    Json root = Json::array();
    Json* current = &root;
    // The root is the first list, so the loop adds depth - 1 more: for depth 3 it runs twice and
    // the result is [[[inner]]]. Working with a loop keeps a depth of 200'000 off the call stack.
    // The pointer stays valid because a list isn't touched again once its single child has been
    // added.
    for (int i = 1; i < depth; ++i) {
        current->push_back(Json::array());
        current = &current->back();
    }
    current->push_back(std::move(inner));
    return root;
}

TEST(GatewayRecords, ValueRules)
{
    const std::optional<qint64> noInt;
    const std::optional<double> noNum;
    const std::optional<bool> noBool;
    // Each row gives one JSON text and what four readers make of it, so their differences can be
    // read side by side.
    struct Case {
        const char* input;
        // A bare number is cut toward zero, so 12.9 gives 12 and -12.9 gives -12. Text must be a
        // whole number, with spaces around it allowed: " 1700000000 " is read, but "12.5" gives
        // none and is not cut to 12.
        std::optional<qint64> nullableInt;
        // Stricter than nullableInt: it reads bare numbers only and answers 0 for the rest. The
        // text "+5" is 5 for nullableInt but 0 here, so a 0 can also mean that nothing could be
        // read.
        qint64 asInt;
        // Takes decimal text as well as numbers, but not hex, "inf", "nan" or text too large for a
        // double such as "1e999".
        std::optional<double> nullableNum;
        // A number is true unless it is zero, so 0.5 is true although its integer is 0. Text may
        // be "1", "true" or "false" in either case, but it isn't trimmed: " true" gives none,
        // while the number readers accept spaces.
        std::optional<bool> nullableBool;
    } cases[] = {
        {"12", 12, 12, 12.0, true},
        {"-7", -7, -7, -7.0, true},
        {"0", 0, 0, 0.0, false},
        {"12.9", 12, 12, 12.9, true},
        {"-12.9", -12, -12, -12.9, true},
        {"0.5", 0, 0, 0.5, true},
        {"9223372036854775807", 9223372036854775807LL, 9223372036854775807LL, 9223372036854775807.0, true},
        // Beyond a 64-bit integer: no integer, no wrapped value.
        {"18446744073709551615", noInt, 0, 18446744073709551615.0, true},
        {"1e300", noInt, 0, 1e300, true},
        {"-1e300", noInt, 0, -1e300, true},
        {R"(" 1700000000 ")", 1700000000, 0, 1700000000.0, noBool},
        {R"("+5")", 5, 0, 5.0, noBool},
        {R"("-5")", -5, 0, -5.0, noBool},
        {R"("12.5")", noInt, 0, 12.5, noBool},
        {R"("9.9")", noInt, 0, 9.9, noBool},
        {R"(" 2.5 ")", noInt, 0, 2.5, noBool},
        {R"("1")", 1, 0, 1.0, true},
        {R"("TRUE")", noInt, 0, noNum, true},
        {R"(" true")", noInt, 0, noNum, noBool},
        {R"("False")", noInt, 0, noNum, false},
        {R"("yes")", noInt, 0, noNum, noBool},
        {R"("")", noInt, 0, noNum, noBool},
        {R"("+")", noInt, 0, noNum, noBool},
        {R"("12abc")", noInt, 0, noNum, noBool},
        {R"("0x10")", noInt, 0, noNum, noBool},
        {R"("inf")", noInt, 0, noNum, noBool},
        {R"("nan")", noInt, 0, noNum, noBool},
        {R"("1e999")", noInt, 0, noNum, noBool},
        {R"("99999999999999999999")", noInt, 0, 99999999999999999999.0, noBool},
        {R"("١٢")", noInt, 0, noNum, noBool}, // digits of another script
        {"true", noInt, 0, noNum, true},
        {"false", noInt, 0, noNum, false},
        {"null", noInt, 0, noNum, noBool},
        {"[1]", noInt, 0, noNum, noBool},
        {R"({"a":1})", noInt, 0, noNum, noBool},
    };
    for (const auto& c : cases) {
        // The checks below print no input of their own, so this adds the row's text to their
        // failure messages.
        SCOPED_TRACE(c.input);
        const Json value = json(c.input);
        EXPECT_EQ(nullableInt(value), c.nullableInt);
        EXPECT_EQ(asInt(value), c.asInt);
        // Comparing doubles exactly works here because both sides round the same decimal the same
        // way; 9223372036854775807, for one, becomes 2^63 on each.
        EXPECT_EQ(nullableNum(value), c.nullableNum);
        EXPECT_EQ(nullableBool(value), c.nullableBool);
    }

    EXPECT_EQ(nullableMap(json(R"({"a":[1]})")), json(R"({"a":[1]})"));
    // Only a real object counts. The text "{}" is not parsed a second time, and an empty list is
    // not taken for an empty object.
    for (const char* notObject : {"null", "[]", "1", R"("{}")", "true"})
        EXPECT_EQ(nullableMap(json(notObject)), std::nullopt) << notObject;

    // Only null gives none; an empty text stays an empty text. Numbers keep their short form, so
    // 0.1 is "0.1" without rounding digits, and lists and objects come back as compact JSON.
    struct TextCase {
        const char* input;
        std::optional<QString> text;
    } texts[] = {
        {R"("abc")", u"abc"_s},
        {R"("")", u""_s},
        {"12", u"12"_s},
        {"-3", u"-3"_s},
        {"0.1", u"0.1"_s},
        {"12.5", u"12.5"_s},
        {"true", u"true"_s},
        {"[1,\"a\"]", u"[1,\"a\"]"_s},
        {R"({"k":1})", u"{\"k\":1}"_s},
        {"null", std::nullopt},
    };
    for (const auto& c : texts)
        EXPECT_EQ(nullableText(json(c.input)), c.text) << c.input;
}

// The size of the number decides what it means. 999999999 is a duration and is added to now,
// 1000000000 is already a Unix time in seconds, and 1000000000000 is one in milliseconds and is
// divided by 1000. The rows sit on both sides of the first limit so that a shift by one is caught.
TEST(GatewayRecords, SessionExpiry)
{
    const qint64 now = 1'750'000'000;
    struct Case {
        const char* input;
        // Zero and negative values don't mean expired: they give now plus 2'592'000 seconds, which
        // is 30 days. Text is read as a number first, and 3600.9 is cut to 3600. None is kept for
        // input that yields no integer, such as "soon", true or 1e300.
        std::optional<qint64> expected;
    } cases[] = {
        {"1700000000000", 1'700'000'000}, {"1000000000000", 1'000'000'000}, {"3600", now + 3600},
        {"999999999", now + 999'999'999}, {"1700000000", 1'700'000'000},    {"1000000000", 1'000'000'000},
        {"0", now + 2'592'000},           {"-5", now + 2'592'000},          {R"("0")", now + 2'592'000},
        {R"(" 3600 ")", now + 3600},      {"3600.9", now + 3600},           {R"("soon")", std::nullopt},
        {"null", std::nullopt},           {"true", std::nullopt},           {"1e300", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sessionExpiresAt(json(c.input), now), c.expected) << c.input;
}

TEST(GatewayRecords, SessionFromLoginAnswer)
{
    const qint64 now = 1'750'000'000;
    // Wraps the data in a successful envelope, so that a row only has to spell out the part it is
    // about. The data must be complete JSON, since it is pasted in as text.
    const auto answer = [](const char* data) {
        return json((std::string(R"({"ok":true,"data":)") + data + "}").c_str());
    };

    const auto full = sessionFromResponse(
        answer(
            R"({"accessToken":"ACCESS-X","expiresAt":1700000000000,"refreshToken":"REFRESH-X","refreshExpiresAt":3600,)"
            R"("user":{"id":42}})"),
        std::nullopt, now);
    // The two expiries use different forms on purpose: 1700000000000 is milliseconds and becomes
    // 1'700'000'000, while 3600 is a duration and becomes now + 3600. The numeric id 42 is stored
    // as text.
    EXPECT_EQ(full, (GatewaySession{u"ACCESS-X"_s, 1'700'000'000, u"42"_s, u"REFRESH-X"_s, now + 3600}));
    // Tokens stay out of the text form.
    EXPECT_FALSE(toString(full).contains(u"ACCESS-X"_s));
    EXPECT_FALSE(toString(full).contains(u"REFRESH-X"_s));

    // The access token must be a text but may be empty. The refresh parts are optional: a refresh
    // token that is empty or not a text, or an unreadable refresh expiry, is dropped without
    // failing the login.
    struct Case {
        const char* name;
        const char* data;
        // Used when the user object has no usable id. With no fallback either, the id becomes
        // "unknown", as in the row with an empty user.
        std::optional<QString> fallback;
        GatewaySession expected;
    } cases[] = {
        {"empty token accepted, empty refresh token dropped",
         R"({"accessToken":"","expiresAt":3600,"refreshToken":"","user":{"id":"u1"}})",
         std::nullopt,
         {u""_s, now + 3600, u"u1"_s, std::nullopt, std::nullopt}},
        {"numeric refresh token dropped",
         R"({"accessToken":"t","expiresAt":0,"refreshToken":5,"user":{}})",
         std::nullopt,
         {u"t"_s, now + 2'592'000, u"unknown"_s, std::nullopt, std::nullopt}},
        {"user without id takes the fallback",
         R"({"accessToken":"t","expiresAt":"1700000000","user":{"id":null}})",
         u"me@example.com"_s,
         {u"t"_s, 1'700'000'000, u"me@example.com"_s, std::nullopt, std::nullopt}},
        {"refresh expiry that is no number",
         R"({"accessToken":"t","expiresAt":1700000000,"refreshExpiresAt":"x","user":{"id":1.5}})",
         std::nullopt,
         {u"t"_s, 1'700'000'000, u"1.5"_s, std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sessionFromResponse(answer(c.data), c.fallback, now), c.expected) << c.name;

    // Each row breaks one required part and leaves the others valid. A fallback id is passed in as
    // well, which shows that it replaces a missing id but not a missing user object.
    for (const char* bad : {
             R"({"expiresAt":3600,"user":{}})",                      // no token
             R"({"accessToken":7,"expiresAt":3600,"user":{}})",      // token not a text
             R"({"accessToken":"t","user":{}})",                     // no expiry
             R"({"accessToken":"t","expiresAt":"soon","user":{}})",  // expiry no number
             R"({"accessToken":"t","expiresAt":3600})",              // no user
             R"({"accessToken":"t","expiresAt":3600,"user":"bob"})", // user not an object
             R"({"accessToken":"t","expiresAt":3600,"user":[{}]})",  // user a list
         }) {
        // Written as try and catch because EXPECT_THROW checks only the type, and here the error
        // must also equal the login error. An exception of another type isn't caught and fails the
        // test.
        try {
            sessionFromResponse(answer(bad), u"x"_s, now);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const GatewayException& e) {
            EXPECT_EQ(e, GatewayException(u"Invalid gateway login response"_s)) << bad;
        }
    }
    // Not a successful envelope: the envelope's own error.
    EXPECT_THROW(sessionFromResponse(json(R"({"ok":false,"error":{"message":"no"}})")), GatewayException);
    // A list at the top level is no envelope, so it is refused before any login data is looked at.
    EXPECT_THROW(sessionFromResponse(json(R"([1,2])")), GatewayException);
}

// One answer mixes good, convertible and unreadable values, to show that a bad field falls back
// alone and leaves its neighbours intact.
TEST(GatewayRecords, Account)
{
    const auto account = accountFromData(json(R"({
        "email":"a@b.c","upload":"1024","download":2048.7,"transferEnable":1e12,
        "expiredAt":" 1700000000 ","resetDay":"x","deviceLimit":3,
        "allowNewPeriod":"TRUE","banned":"yes",
        "balance":"12.5","commissionBalance":3,"commissionPending":null,"commissionTotal":[1],"commissionRate":"0.1",
        "planId":"7","planName":9,"inviteUrl":"https://x/i","inviteUserCount":"2",
        "inviteCode":" A1 ","inviteCodes":["A1",{"token":"B2"},["C3",""]],"invites":[{"code":"A1"}]})"));
    // Fields not set below are expected to keep their defaults: resetDay "x", banned "yes",
    // commissionPending null and commissionTotal [1] can't be read as their kinds.
    GatewayAccount expected;
    expected.email = u"a@b.c"_s;
    // Traffic counts follow the strict asInt rule, so the text "1024" gives 0. The expiry below
    // follows nullableInt and does accept text.
    expected.upload = 0;
    expected.download = 2048;
    expected.transferEnable = 1'000'000'000'000;
    expected.expiredAt = 1'700'000'000;
    expected.deviceLimit = 3;
    expected.allowNewPeriod = true;
    expected.balance = 12.5;
    expected.commissionBalance = 3;
    expected.commissionRate = 0.1;
    expected.planId = 7;
    expected.planName = u"9"_s;
    expected.inviteCode = u"A1"_s;
    expected.inviteUrl = u"https://x/i"_s;
    // Codes are gathered from several keys and shapes: plain texts, objects such as {"token":"B2"}
    // and lists inside lists. They are trimmed, empty ones are dropped, and A1, which occurs three
    // times, is kept once at its first place.
    expected.inviteCodes = {u"A1"_s, u"B2"_s, u"C3"_s};
    expected.inviteUserCount = 2;
    EXPECT_EQ(account, expected) << toString(account).toStdString();

    // The flag follows nullableBool, with false in place of none. So 2 is true, but " true" and
    // "yes" are false.
    struct FlagCase {
        const char* value;
        bool expected;
    } flags[] = {{R"("TRUE")", true}, {R"(" true")", false}, {"2", true},     {R"("yes")", false},
                 {"0", false},        {R"("1")", true},      {"null", false}, {"[]", false}};
    for (const auto& c : flags) {
        const auto a = accountFromData(json((std::string(R"({"allowNewPeriod":)") + c.value + "}").c_str()));
        EXPECT_EQ(a.allowNewPeriod, c.expected) << c.value;
    }

    struct CodeCase {
        const char* data;
        // With no usable single code, the last one of the list is taken: ["X","Y"] gives Y. A
        // blank "code" is passed over, so "newCode" supplies 77.
        std::optional<QString> inviteCode;
        // A boolean under "code" is read as the text "true", but booleans standing directly in a
        // list are not codes.
        QList<QString> inviteCodes;
    } codes[] = {
        {R"({"codes":["X","Y"]})", u"Y"_s, {u"X"_s, u"Y"_s}},
        {R"({"code":"  ","newCode":77})", u"77"_s, {u"77"_s}},
        {R"({"invites":[{"inviteCode":"I1","code":" "},{"invite_code":"I2"},{"other":"no"}]})",
         u"I2"_s,
         {u"I1"_s, u"I2"_s}},
        {R"({"invite":{"code":true}})", u"true"_s, {u"true"_s}},
        {R"({"inviteCodes":[true,null,false]})", std::nullopt, {}},
        {R"({})", std::nullopt, {}},
    };
    for (const auto& c : codes) {
        const auto a = accountFromData(json(c.data));
        EXPECT_EQ(a.inviteCode, c.inviteCode) << c.data;
        EXPECT_EQ(a.inviteCodes, c.inviteCodes) << c.data;
    }
}

// An invite answer may be a bare text, a number, a list or an object, and each shape has its own
// rule for the codes.
TEST(GatewayRecords, InvitePayloads)
{
    struct Case {
        const char* payload;
        // From a list payload the first code is chosen, unlike accountFromData, which takes the
        // last one of a "codes" list.
        std::optional<QString> inviteCode;
        QList<QString> inviteCodes;
    } cases[] = {
        {R"("ABC")", u"ABC"_s, {u"ABC"_s}},
        {"null", std::nullopt, {}},
        {"12", u"12"_s, {u"12"_s}},
        {"true", std::nullopt, {}},
        // A list payload may repeat a code.
        {R"(["A","B","A"])", u"A"_s, {u"A"_s, u"B"_s, u"A"_s}},
        // "code" is looked at before "inviteCode".
        {R"({"inviteCode":"OLD","code":"NEW"})", u"NEW"_s, {u"OLD"_s, u"NEW"_s}},
        {R"({"email":"e"})", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        const auto a = accountFromInvitePayload(json(c.payload));
        EXPECT_EQ(a.inviteCode, c.inviteCode) << c.payload;
        EXPECT_EQ(a.inviteCodes, c.inviteCodes) << c.payload;
    }
    // An object payload is also read for account fields, not just for codes.
    EXPECT_EQ(accountFromInvitePayload(json(R"({"email":"e","upload":5})")).email, u"e"_s);

    // Codes are trimmed before they are compared, so " A " and "A" count as one. Blank ones are
    // dropped, and the first list's order comes before the second's.
    EXPECT_EQ(mergeInviteCodes({u" A "_s, u""_s, u"B"_s}, {u"A"_s, u"  "_s, u"C"_s}),
              (QList<QString>{u"A"_s, u"B"_s, u"C"_s}));
}

TEST(GatewayRecords, AccountFromSubscriptionAndCopies)
{
    const auto sub = recordFromData<GatewaySubscription>(json(
        R"({"email":"s@x","upload":"1","download":2,"transferEnable":3,"expiredAt":"4","resetDay":5,"deviceLimit":null})"));
    // The account's rules hold here too: upload "1" as text gives 0, while expiredAt "4" as text
    // gives 4.
    EXPECT_EQ(sub, (GatewaySubscription{u"s@x"_s, 0, 2, 3, 4, 5, std::nullopt}));

    // Fields that a subscription doesn't carry must stay at the account's defaults, and upload is
    // left out of the expected value because its default is 0.
    auto account = GatewayAccount::fromSubscription(sub);
    GatewayAccount expected;
    expected.email = u"s@x"_s;
    expected.download = 2;
    expected.transferEnable = 3;
    expected.expiredAt = 4;
    expected.resetDay = 5;
    EXPECT_EQ(account, expected);

    // These fields aren't part of the changes below, so they show that copyWith keeps what it
    // isn't told to replace.
    account.allowNewPeriod = true;
    account.balance = 1.5;
    account.planName = u"p"_s;
    // Only the fields set here are replaced in the copy; an empty Changes gives an equal account.
    GatewayAccount::Changes changes;
    changes.upload = 9;
    changes.inviteCodes = QList<QString>{u"Z"_s};
    const auto copy = account.copyWith(changes);
    EXPECT_EQ(copy.upload, 9);
    EXPECT_EQ(copy.inviteCodes, QList<QString>{u"Z"_s});
    EXPECT_EQ(copy.email, u"s@x"_s);
    EXPECT_TRUE(copy.allowNewPeriod);
    EXPECT_EQ(copy.balance, 1.5);
    EXPECT_EQ(copy.planName, u"p"_s);
    EXPECT_EQ(account.copyWith({}), account);
}

TEST(GatewayRecords, StoreRecords)
{
    GatewayPlan plan;
    plan.id = u"12"_s;
    plan.monthPrice = 9.9;
    plan.yearPrice = 9900;
    EXPECT_EQ(
        recordFromData<GatewayPlan>(json(R"({"id":12,"monthPrice":"9.9","yearPrice":9900,"transferEnable":"x"})")),
        plan);
    // Null fields count as missing, so this plan equals an empty one and nothing is thrown.
    EXPECT_EQ(recordFromData<GatewayPlan>(json(R"({"id":null,"name":null})")), GatewayPlan{});

    const auto order = orderFromData(
        json(R"({"tradeNo":"T1","status":3,"planName":"P","period":"month_price","totalAmount":"1990","paidAt":1.7e9,)"
             R"("checkoutType":"2","checkoutData":{"qr":[1]},"paymentUrl":"https://pay"})"));
    // Status 3 becomes text, while the texts "1990" and "2" become numbers. The checkout data is
    // kept as JSON and not flattened to text.
    EXPECT_EQ(order, (GatewayOrder{u"T1"_s, u"3"_s, u"P"_s, u"month_price"_s, 1990.0, 1'700'000'000, 2,
                                   json(R"({"qr":[1]})"), u"https://pay"_s}));
    EXPECT_EQ(orderFromData(json(R"({"checkoutData":"raw text"})")).checkoutData, Json("raw text"));

    // A payment method without a name gets a default one, whereas the coupon below leaves its
    // missing name empty.
    EXPECT_EQ(recordFromData<GatewayPaymentMethod>(json(R"({"id":3,"payment":"alipay"})")),
              (GatewayPaymentMethod{u"3"_s, u"支付方式"_s, u"alipay"_s}));
    EXPECT_EQ(recordFromData<GatewayCoupon>(json(R"({"code":"C","type":"1","value":"500"})")),
              (GatewayCoupon{u"C"_s, std::nullopt, 1, 500.0}));
    EXPECT_EQ(recordFromData<GatewayInviteRecord>(json(R"({"id":1,"amount":"12","orderId":99,"createdAt":"5"})")),
              (GatewayInviteRecord{u"1"_s, 12.0, u"99"_s, 5}));
    // Here the text "1" does count as upload 1, unlike in the account, where it gives 0. The
    // server rate is kept as text.
    EXPECT_EQ(recordFromData<GatewayTrafficRecord>(
                  json(R"({"upload":"1","download":2.5,"total":null,"serverRate":1.5,"recordAt":"x"})")),
              (GatewayTrafficRecord{1, 2, std::nullopt, u"1.5"_s, std::nullopt}));
}

TEST(GatewayRecords, NoticesAndRegistration)
{
    // A missing title gets a default, but that doesn't make a notice available: it needs a
    // non-empty id and content that is more than spaces.
    struct NoticeCase {
        const char* data;
        QString title;
        bool available;
    } notices[] = {
        {R"({"id":1,"content":"hello"})", u"公告"_s, true},
        {R"({"id":1,"title":"T","content":"   "})", u"T"_s, false},
        {R"({"content":"hello"})", u"公告"_s, false},
        {R"({"id":"","content":"x"})", u"公告"_s, false},
    };
    for (const auto& c : notices) {
        const auto n = recordFromData<GatewayNotice>(json(c.data));
        EXPECT_EQ(n.title, c.title) << c.data;
        EXPECT_EQ(n.available(), c.available) << c.data;
    }

    // A switch is on only when its value is a number whose integer part is 1. So 1 and 1.9 turn it
    // on, while true, "1" and 2 leave it off; nullableBool would accept each of these.
    struct AuthCase {
        const char* data;
        GatewayAuthConfig expected;
    } auths[] = {
        {R"({"is_email_verify":1,"is_invite_force":true})", {true, false}},
        {R"({"is_email_verify":"1","is_invite_force":1.9})", {false, true}},
        {R"({"is_email_verify":2})", {false, false}},
        {"{}", {false, false}},
    };
    for (const auto& c : auths)
        EXPECT_EQ(recordFromData<GatewayAuthConfig>(json(c.data)), c.expected) << c.data;

    const GatewayConfigDownload download{QByteArray("secret: yes"), SubscriptionInfo{1, 2, 3, 4}};
    // The text form must leave out the downloaded body, just as a session's leaves out its tokens.
    EXPECT_FALSE(toString(download).contains(u"secret"_s));
}

// What an attacker controls: every reader gives defaults or none for values of
// the wrong kind, and deep or large values neither crash nor stall.
TEST(GatewayRecords, HostileInputs)
{
    // Whatever isn't an object gives an empty record. A list isn't unwrapped either: [{"id":1}]
    // doesn't yield a plan with id 1.
    for (const char* notObject : {"null", "true", "0", "-1e308", R"("text")", "[]", R"([{"id":1}])"}) {
        SCOPED_TRACE(notObject);
        const Json value = json(notObject);
        EXPECT_EQ(accountFromData(value).inviteCodes, QList<QString>{});
        EXPECT_EQ(recordFromData<GatewayPlan>(value), GatewayPlan{});
        EXPECT_EQ(recordFromData<GatewayNotice>(value), GatewayNotice{});
        EXPECT_EQ(orderFromData(value), GatewayOrder{});
        EXPECT_EQ(firstString(value), std::nullopt);
        EXPECT_EQ(inviteCodesFromData(value), QList<QString>{});
    }

    // Every field of every record with a value of each wrong kind.
    const Json odd[] = {json("[]"),          json("{}"),          json("true"),
                        json("1e308"),       json("-1e308"),      json("18446744073709551615"),
                        json(R"("\u0000")"), nested(200, Json(1))};
    // The nested value is just 200 deep because it is copied for each key below, and copying JSON
    // recurses. The 200'000 deep values further down are not copied here.
    for (const Json& v : odd) {
        // The same value goes under each key, so one object can serve the readers of the different
        // records.
        Json object = Json::object();
        for (const char* key : {"email",
                                "upload",
                                "download",
                                "transferEnable",
                                "expiredAt",
                                "resetDay",
                                "deviceLimit",
                                "allowNewPeriod",
                                "banned",
                                "balance",
                                "commissionBalance",
                                "commissionPending",
                                "commissionTotal",
                                "commissionRate",
                                "planId",
                                "planName",
                                "inviteUrl",
                                "inviteCodes",
                                "inviteUserCount",
                                "id",
                                "name",
                                "title",
                                "content",
                                "monthPrice",
                                "tradeNo",
                                "status",
                                "totalAmount",
                                "paidAt",
                                "checkoutData",
                                "is_email_verify",
                                "type",
                                "value",
                                "amount",
                                "recordAt",
                                "serverRate"})
            object[key] = v;
        EXPECT_NO_THROW({
            accountFromData(object);
            recordFromData<GatewaySubscription>(object);
            recordFromData<GatewayPlan>(object);
            orderFromData(object);
            recordFromData<GatewayPaymentMethod>(object);
            recordFromData<GatewayCoupon>(object);
            recordFromData<GatewayInviteRecord>(object);
            recordFromData<GatewayTrafficRecord>(object);
            recordFromData<GatewayNotice>(object);
            recordFromData<GatewayAuthConfig>(object);
            accountFromInvitePayload(object);
        }) << v.dump();
        // Other kinds than expected give none, not a partial value.
        const auto account = accountFromData(object);
        // Three of the eight values are numbers, the kind these two fields expect, and are
        // skipped. For the other five, upload falls back to 0 while expiredAt stays empty, so a
        // missing expiry can't be mistaken for a time.
        if (!v.is_number()) {
            EXPECT_EQ(account.upload, 0);
            EXPECT_EQ(account.expiredAt, std::nullopt);
        }
    }

    // Codes in lists nested far deeper than any stack frame budget allows for
    // recursion.
    const Json deep = nested(200'000, Json("DEEP"));
    // The layers of lists don't show in the result: one code comes out however deep it lies.
    EXPECT_EQ(extractInviteCodes(deep), QList<QString>{u"DEEP"_s});
    Json payload = Json::object();
    payload["inviteCodes"] = nested(200'000, Json::array({"A", "B"}));
    EXPECT_EQ(accountFromData(payload).inviteCodes, (QList<QString>{u"A"_s, u"B"_s}));

    // Many codes, mostly repeated: one of each, in order, in reasonable time.
    Json many = Json::array();
    // Gives "0" to "999" 200 times over. Since the list is stored under two keys, 400'000 entries
    // must shrink to 1000.
    for (int i = 0; i < 200'000; ++i)
        many.push_back(std::to_string(i % 1000));
    Json data = Json::object();
    data["codes"] = many;
    data["inviteCodes"] = many;
    const auto codes = inviteCodesFromData(data);
    // ASSERT and not EXPECT, because front() and back() below must not be called on an empty list.
    ASSERT_EQ(codes.size(), 1000);
    EXPECT_EQ(codes.front(), u"0"_s);
    EXPECT_EQ(codes.back(), u"999"_s);

    // A huge text passes through unchanged, no matter its size.
    Json big = Json::object();
    // 8 << 20 is 8'388'608 bytes. The letter is ASCII, so each byte becomes one QString unit and
    // the two sizes can be compared directly.
    big["email"] = std::string(8 << 20, 'x');
    EXPECT_EQ(accountFromData(big).email->size(), 8 << 20);
}

} // namespace
} // namespace tovra
