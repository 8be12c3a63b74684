/*
 * Pins how a gateway's refusal, or a failure to reach the gateway, turns into a GatewayException,
 * and which refusals are recognised as a time, replay or device problem. Answers are built in
 * memory and handed straight to the functions under test, so status, body kind and path are the
 * inputs that vary. Results are compared as whole records of message, status and code, so a change
 * to one part fails a named row. The tests share no state and need no order among themselves.
 */
#include "gateway/gateway_answer.h"

#include "network/request.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tovra {
namespace {

using namespace gateway;
using Body = decltype(GatewayAnswer::body);

// The kind held by the body matters as much as its content: parsed JSON, text, raw bytes and
// nothing at all are read differently. The second member stays empty, so no row relies on it.
GatewayAnswer answerOf(std::optional<int> status, Body body) { return GatewayAnswer{status, {}, std::move(body)}; }

Json json(const char* text) { return Json::parse(text); }

// A code in the body wins over the status: a 403 with PLAN_EXPIRED keeps it, while a 403 without a
// code becomes BANNED or FORBIDDEN by its message. A JSON object without a message gives the plain
// fallback text; an HTML, blank or absent body gives the fallback with the status in brackets, or
// "-" when there is none.
TEST(GatewayErrors, RefusedAnswersBecomeRecords)
{
    struct Case {
        const char* name;
        GatewayAnswer answer;
        // Separates the two 401 rows: the same answer is INVALID_CREDENTIALS at the sign-in path
        // and UNAUTHORIZED at the account path.
        QString path;
        GatewayException expected;
    } cases[] = {
        {"401 sign-in, message only",
         answerOf(401, json(R"({"ok":false,"error":{"message":"wrong password"}})")),
         u"/client/auth/login"_s,
         {u"wrong password"_s, 401, u"INVALID_CREDENTIALS"_s}},
        {"401 elsewhere",
         answerOf(401, json(R"({"ok":false,"error":{"message":"wrong password"}})")),
         u"/client/account?x=1"_s,
         {u"wrong password"_s, 401, u"UNAUTHORIZED"_s}},
        {"403 keeps its code",
         answerOf(403, json(R"({"error":{"code":"PLAN_EXPIRED","message":"suspended"}})")),
         u"/client/account"_s,
         {u"suspended"_s, 403, u"PLAN_EXPIRED"_s}},
        {"403 suspended",
         answerOf(403, json(R"({"error":{"message":"Account Suspended"}})")),
         u"/client/account"_s,
         {u"Account Suspended"_s, 403, u"BANNED"_s}},
        {"403 other",
         answerOf(403, json(R"({"error":{"message":"no"}})")),
         u"/client/account"_s,
         {u"no"_s, 403, u"FORBIDDEN"_s}},
        {"502 HTML bytes",
         answerOf(502, QByteArray("<!DOCTYPE html><html><body>Bad Gateway</body></html>")),
         u"/client/config/mihomo"_s,
         {u"Gateway request failed (502)"_s, 502, u"UPSTREAM_ERROR"_s}},
        {"500 plain text",
         answerOf(500, u"internal trouble"_s),
         u"/client/account"_s,
         {u"Gateway request failed (500)"_s, 500, std::nullopt}},
        {"error is a text",
         answerOf(400, json(R"({"ok":false,"error":"bad","message":"top level"})")),
         u"/client/x"_s,
         {u"top level"_s, 400, u"BAD_REQUEST"_s}},
        {"error is a text, no message",
         answerOf(422, json(R"({"ok":false,"error":"bad"})")),
         u"/client/x"_s,
         {u"Gateway request failed"_s, 422, u"BAD_REQUEST"_s}},
        {"code and message of other types",
         answerOf(404, json(R"({"error":{"code":17,"message":{"a":1}}})")),
         u"/client/x"_s,
         {uR"({"a":1})"_s, 404, u"17"_s}},
        {"429", answerOf(429, json(R"({})")), u"/client/x"_s, {u"Gateway request failed"_s, 429, u"RATE_LIMITED"_s}},
        {"no status, no body",
         answerOf(std::nullopt, std::monostate{}),
         u"/client/x"_s,
         {u"Gateway request failed (-)"_s, std::nullopt, u"UPSTREAM_ERROR"_s}},
        {"empty bytes",
         answerOf(418, QByteArray("  ")),
         u"/client/x"_s,
         {u"Gateway request failed (418)"_s, 418, std::nullopt}},
        {"malformed UTF-8 bytes",
         answerOf(409, QByteArray("bad \xff\xfe")),
         u"/client/x"_s,
         {u"bad \uFFFD\uFFFD"_s, 409, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gatewayException(c.answer, c.path), c.expected);
        // The text form is the bare message; status and code must not leak into it.
        EXPECT_EQ(gatewayException(c.answer, c.path).toString(), c.expected.message());
    }
}

// An envelope passes when "ok" is the boolean true and "data" is an object. The text "true" and
// the list [1] both fail. Status stays empty in these records because the HTTP answer itself was
// no refusal, and a code appears just where an error object supplies it.
TEST(GatewayErrors, EnvelopeFailuresInsideA200)
{
    struct Case {
        const char* answer;
        GatewayException expected;
    } cases[] = {
        {R"({"ok":false})", {u"Gateway error"_s, std::nullopt, std::nullopt}},
        {R"({"ok":false,"error":{"code":"X","message":"m"}})", {u"m"_s, std::nullopt, u"X"_s}},
        {R"({"ok":true,"data":[1]})", {u"Gateway error"_s, std::nullopt, std::nullopt}},
        {R"({"ok":"true","data":{}})", {u"Gateway error"_s, std::nullopt, std::nullopt}},
        {R"({"ok":true,"error":"x"})", {u"Gateway error"_s, std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        try {
            requireData(json(c.answer));
            // Reached when requireData returns normally. Without this line such a row would pass
            // unnoticed, as the checks sit in the catch block.
            ADD_FAILURE() << "no exception";
        } catch (const GatewayException& e) {
            EXPECT_EQ(e, c.expected);
        }
    }
    // The result is the inner "data" value, not the envelope around it.
    EXPECT_EQ(requireData(json(R"({"ok":true,"data":{"a":1}})")), json(R"({"a":1})"));
}

TEST(GatewayErrors, RefusalsThatSendAgain)
{
    struct Case {
        const char* name;
        GatewayAnswer answer;
        // At most one flag is set in a row. Rows with none are near misses: the right code on the
        // wrong status, an error given as bare text, or a message with 设备 but not 注册.
        bool timeSync, replay, unknownDevice;
    } cases[] = {
        {"time sync", answerOf(401, json(R"({"error":{"code":"TIME_SYNC_REQUIRED"}})")), true, false, false},
        {"time sync, lower-case code on 400", answerOf(400, json(R"({"error":{"code":"time_sync_required"}})")), true,
         false, false},
        {"time sync by message", answerOf(401, json(R"({"error":{"message":"Request timestamp expired"}})")), true,
         false, false},
        {"time sync by Chinese message", answerOf(400, json(R"({"error":{"message":"设备时间不正确"}})")), true, false,
         false},
        {"time sync on 403 is not", answerOf(403, json(R"({"error":{"code":"TIME_SYNC_REQUIRED"}})")), false, false,
         false},
        {"time sync with error text", answerOf(401, json(R"({"error":"TIME_SYNC_REQUIRED"})")), false, false, false},
        {"nonce", answerOf(409, json(R"({"error":{"message":"Nonce replayed"}})")), false, true, false},
        {"nonce in text", answerOf(409, u"replay detected"_s), false, true, false},
        {"Chinese replay", answerOf(409, json(R"({"error":{"message":"重复请求"}})")), false, true, false},
        {"conflict", answerOf(409, json(R"({"error":{"message":"order already paid"}})")), false, false, false},
        {"device not registered", answerOf(403, json(R"({"error":{"message":"device not registered"}})")), false, false,
         true},
        {"unknown_device on 401", answerOf(401, json(R"({"error":{"code":"UNKNOWN_DEVICE"}})")), false, false, true},
        {"设备 and 注册", answerOf(403, json(R"({"error":{"message":"设备未注册"}})")), false, false, true},
        {"设备 only", answerOf(403, json(R"({"error":{"message":"设备已禁用"}})")), false, false, false},
        {"unknown device on 404", answerOf(404, u"unknown device"_s), false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Asking all three questions of each answer also proves that a match for one does not
        // trigger another.
        EXPECT_EQ(isTimeSyncRequiredResponse(c.answer), c.timeSync);
        EXPECT_EQ(isReplayNonceResponse(c.answer), c.replay);
        EXPECT_EQ(isUnknownDeviceResponse(c.answer), c.unknownDevice);
    }
}

TEST(GatewayErrors, TransportFailures)
{
    // Takes the exception by its own type, so make_exception_ptr stores the full object and not a
    // sliced base.
    auto of = [](auto e) { return gatewayTransportException(std::make_exception_ptr(e)); };
    // The status 503 survives, while message and code are replaced.
    EXPECT_EQ(of(GatewayException(u"x"_s, 503, u"UPSTREAM_ERROR"_s)),
              GatewayException(u"Gateway network unavailable"_s, 503, u"GATEWAY_NETWORK"_s));
    // An exception that already has the network code comes back unchanged, so converting twice
    // does not lose the message.
    const GatewayException network(u"kept"_s, 504, u"GATEWAY_NETWORK"_s);
    EXPECT_EQ(of(network), network);
    EXPECT_EQ(of(RequestException(RequestException::Kind::timeout, u"t"_s)),
              GatewayException(u"Gateway network unavailable"_s, std::nullopt, u"GATEWAY_NETWORK"_s));
    // Rethrowing a null exception_ptr is undefined, so null has to be handled before any rethrow.
    EXPECT_EQ(gatewayTransportException(nullptr).code(), u"GATEWAY_NETWORK"_s);
}

} // namespace
} // namespace tovra
