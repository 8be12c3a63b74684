// The shell's error texts: which rule wins for which failure, the service's
// own texts before the built-in ones, and the session questions.
#include "pages/tovra/brand/client_config_for_messages.h"
#include "pages/tovra/brand/gateway_error_texts.h"

#include "gateway/gateway_exception.h"
#include "network/request.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tovra;
using namespace tovra::pages::brand;
using namespace Qt::StringLiterals;

namespace {

// Wraps the exception without throwing it. Status and code are separate optionals because the
// tests treat "absent" as a case of its own: a 401 without a code is read differently from a 401
// with an unknown code. To give a code but no status, std::nullopt has to stand in the second
// place.
std::exception_ptr gatewayError(const QString& message, std::optional<int> status = std::nullopt,
                                std::optional<QString> code = std::nullopt)
{
    return std::make_exception_ptr(GatewayException(message, status, std::move(code)));
}

// An error that carries words only, neither status nor code, so whatever a mapper answers must
// come from the text. A number inside the text stays text: "HTTP 502" built here is not a status
// 502.
std::exception_ptr plain(const QString& text)
{
    return std::make_exception_ptr(std::runtime_error(text.toStdString()));
}

// A failure of the HTTP client itself. The text is the only part that varies, so a test can put
// misleading words such as UNAUTHORIZED into it and see whether they or the exception type decide.
std::exception_ptr transport(const QString& text)
{
    return std::make_exception_ptr(
        RequestException(RequestException::Kind::connection, text, QNetworkReply::ConnectionRefusedError));
}

// One row of a table: the error handed in and the exact text wanted. The exception_ptr owns the
// exception and hides its type, so gateway, transport and plain errors, and even a thrown int, fit
// in the same array.
struct Case {
    const char* what;
    std::exception_ptr error;
    QString expected;
};

// Expected texts are compared for equality, so the final punctuation counts: the time and network
// texts end with a full stop, while the busy, session, credentials and check-in texts have none.
const QString timeText = u"设备时间不准确，请开启系统自动日期和时间后重新登录。"_s;
const QString networkText = u"网络连接异常，请稍后再试。"_s;
const QString serverBusyText = u"服务器繁忙，请稍后重试"_s;
const QString sessionText = u"登录已失效，请重新登录"_s;
const QString credentialsText = u"邮箱或密码不正确"_s;
// Longer by two characters than the phrase 今天已经签到 that a later row feeds in, so that row proves
// the text was mapped and not merely echoed.
const QString checkedInText = u"今天已经签到过了"_s;

// The service's texts: locale section -> code -> text.
GatewayClientConfig configWith(std::initializer_list<std::pair<QString, QString>> texts,
                               const QString& locale = u"zh-CN"_s)
{
    // Everything except errorMessages keeps its default, so the tests that install this differ
    // from the state set by SetUp only in the texts.
    GatewayClientConfig config;
    OrderedMap<QString, QString> section;
    for (const auto& [code, text] : texts)
        section.insert(code, text);
    // Puts all the texts under one locale key. A test that looks for a text therefore knows which
    // section it must have been found in.
    config.errorMessages.insert(locale, section);
    return config;
}

// The active configuration is state outside the test object, which the mappers read without being
// passed it. It is reset before each test so that built-in texts can be expected, and again
// afterwards so that texts installed here do not leak into other tests of the same program.
class GatewayErrorTextsTest : public ::testing::Test {
protected:
    void SetUp() override { setActiveClientConfigForMessages({}); }
    void TearDown() override { setActiveClientConfigForMessages({}); }
};

} // namespace

// Begins with the same 502 error that opens the table below. It gives the built-in busy text while
// no service texts are installed and the service's own text once they are, which shows that the
// installed configuration makes the difference.
TEST_F(GatewayErrorTextsTest, TheServiceTextsComeFirstByCodeThenStatusThenWordsOfTheText)
{
    // Default settings: the built-in text.
    EXPECT_EQ(friendlyGatewayError(gatewayError(u"upstream died"_s, 502)), serverBusyText);

    // The three spellings of a status key, HTTP_502, STATUS_418 and a bare 404, belong to
    // different statuses. Each status row can thus succeed through one spelling only; a second key
    // for the same status would hide a broken lookup.
    setActiveClientConfigForMessages(configWith({{u"HTTP_502"_s, u"网关开小差了"_s},
                                                 {u"RATE_LIMITED"_s, u"慢一点"_s},
                                                 {u"STATUS_418"_s, u"茶壶"_s},
                                                 {u"404"_s, u"找不到"_s},
                                                 {u"BAD_GATEWAY"_s, u"坏网关"_s},
                                                 {u"NETWORK_ERROR"_s, u"断网了"_s},
                                                 {u"SUBMITTED_DATA_IS_NOT_VALID"_s, u"数据无效"_s},
                                                 {u"TOKEN_EXPIRED"_s, u"令牌过期"_s}}));
    // Rows with two candidates fix the order. "slow down" has code rate_limited and status 502,
    // both with a text, and the code wins; it also finds the upper-case key RATE_LIMITED. With
    // code UNKNOWN the search goes on to the status. The plain errors have neither, so their words
    // are matched: "socket" and "Connection" lead to NETWORK_ERROR although that key is not in the
    // text. The last row finds nothing and gets a built-in answer.
    const Case cases[] = {
        {"status 502, no code", gatewayError(u"upstream died"_s, 502), u"网关开小差了"_s},
        {"the code's text before the status's", gatewayError(u"slow down"_s, 502, u"rate_limited"_s), u"慢一点"_s},
        {"a code without text falls to the status", gatewayError(u"x"_s, 502, u"UNKNOWN"_s), u"网关开小差了"_s},
        {"STATUS_ key", gatewayError(u"x"_s, 418), u"茶壶"_s},
        {"bare status key", gatewayError(u"x"_s, 404), u"找不到"_s},
        {"a status of a plain error is no key", plain(u"HTTP 502"_s), u"HTTP 502"_s},
        {"a known code in the text", plain(u"Exception: token_expired at refresh"_s), u"令牌过期"_s},
        {"a code with blanks is looked up with underscores", plain(u"Submitted data is not valid"_s), u"数据无效"_s},
        {"bad gateway with a blank", plain(u"502 Bad Gateway"_s), u"坏网关"_s},
        {"socket", plain(u"socket closed"_s), u"断网了"_s},
        {"connection", plain(u"Connection refused"_s), u"断网了"_s},
        {"nothing the service knows", gatewayError(u"Route not found"_s), u"客户端接口正在更新，请稍后重试。"_s},
    };
    // The trace lasts for one pass of the loop and adds the row's name to a failure. EXPECT does
    // not stop the test, so one wrong row does not hide the following ones.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(friendlyGatewayError(c.error), c.expected);
    }
    // The other mappers ask the service first as well; the check-in mapper
    // only after its own rules.
    EXPECT_EQ(friendlyLoginError(gatewayError(u"x"_s, 502)), u"网关开小差了"_s);
    // Status 502 with the text "x" meets none of the check-in mapper's own rules, so the service's
    // text is reached.
    EXPECT_EQ(friendlyCheckInError(gatewayError(u"x"_s, 502)), u"网关开小差了"_s);
    // TOKEN_EXPIRED has a service text in this configuration, yet the session text is wanted,
    // because here the mapper's own session rule comes first. Asking the service first would show
    // 令牌过期 instead.
    EXPECT_EQ(friendlyCheckInError(gatewayError(u"token expired"_s, 401, u"TOKEN_EXPIRED"_s)), sessionText);
    // No key exists for 500 and "x" holds no known word. The answer is nullopt and not some
    // default text, so a caller can tell that the service has nothing to say.
    EXPECT_EQ(dynamicErrorMessage(gatewayError(u"x"_s, 500)), std::nullopt);
}

TEST_F(GatewayErrorTextsTest, TheServiceTextsAreFoundUnderEveryLocaleSection)
{
    // One section is installed at a time. 封了 is none of the built-in texts, so it can come only
    // from the section named in this pass.
    for (const QString& locale : {u"zh-CN"_s, u"zh_CN"_s, u"zh"_s, u"default"_s, u"*"_s}) {
        SCOPED_TRACE(locale.toStdString());
        setActiveClientConfigForMessages(configWith({{u"BANNED"_s, u"封了"_s}}, locale));
        EXPECT_EQ(friendlyGatewayError(gatewayError(u"banned"_s, 403, u"BANNED"_s)), u"封了"_s);
    }
    // An English section is not consulted. If it were, the answer would be "banned"; the built-in
    // Chinese text shows that it was passed over.
    setActiveClientConfigForMessages(configWith({{u"BANNED"_s, u"banned"_s}}, u"en"_s));
    EXPECT_EQ(friendlyGatewayError(gatewayError(u"BANNED"_s, 403, u"BANNED"_s)), u"账号已被封禁，请联系客服"_s);
}

// No service texts are installed here, so the built-in rules answer alone. Several rows satisfy
// two rules at once and pin down which one wins; when a rule is moved or widened, those are the
// rows to look at first.
TEST_F(GatewayErrorTextsTest, TheGeneralMapperTakesTheFirstRuleThatHolds)
{
    // A ban shows the server's own words once the prefix and outer blanks are gone: "Exception:
    // 违规使用，已封禁 " becomes 违规使用，已封禁. If only the word BANNED or nothing is left, the fixed text
    // stands in. Status 500 alone does not mean "busy": 库存不足 is shown as it is, an HTML page is
    // replaced by the busy text, and a blank message gives the general failure text. 503 and 504
    // give the busy text even with a message such as "down".
    const Case cases[] = {
        // the device clock
        {"time code", gatewayError(u"x"_s, 401, u"time_sync_required"_s), timeText},
        {"time code in the text", plain(u"TIME_SYNC_REQUIRED"_s), timeText},
        {"timestamp phrase", plain(u"Request Timestamp Expired"_s), timeText},
        {"time text", plain(u"设备时间不准确"_s), timeText},
        // codes of the gateway
        {"banned with a message", gatewayError(u"Exception: 违规使用，已封禁 "_s, 403, u"BANNED"_s),
         u"违规使用，已封禁"_s},
        {"banned, bare word", gatewayError(u"BANNED"_s, 403, u"BANNED"_s), u"账号已被封禁，请联系客服"_s},
        {"banned, empty", gatewayError(u"Exception: "_s, 403, u"banned"_s), u"账号已被封禁，请联系客服"_s},
        {"forbidden", gatewayError(u"no"_s, 403, u"FORBIDDEN"_s), u"当前账号无权限，请重新登录或联系客服。"_s},
        {"rate", gatewayError(u"slow"_s, 429, u"RATE_LIMITED"_s), u"请求过于频繁，请稍后再试。"_s},
        {"credentials", gatewayError(u"no"_s, 401, u"INVALID_CREDENTIALS"_s), credentialsText},
        {"bad request", gatewayError(u"no"_s, 400, u"BAD_REQUEST"_s), u"提交内容有误，请检查后重试。"_s},
        {"validation word", plain(u"Validation failed: email"_s), u"提交内容有误，请检查后重试。"_s},
        {"gateway unreachable", gatewayError(u"Gateway network unavailable"_s, std::nullopt, u"GATEWAY_NETWORK"_s),
         networkText},
        // the connection itself
        {"the HTTP client failed", transport(u"ConnectionRefusedError: GET https://gw.example/client/account"_s),
         networkText},
        {"the HTTP client failed on a status",
         std::make_exception_ptr(RequestException(RequestException::Kind::badStatus, u"请求失败 (500)"_s)),
         networkText},
        {"host lookup", plain(u"Failed host lookup: 'gw'"_s), networkText},
        {"tls", plain(u"TLS alert"_s), networkText},
        {"certificate", plain(u"bad Certificate"_s), networkText},
        {"reset", plain(u"Connection reset by peer"_s), networkText},
        {"network unavailable", plain(u"Network unavailable"_s), networkText},
        // the core
        {"not initialized", plain(u"Core NOT INITIALIZED"_s), u"代理服务正在初始化，请稍后再试。"_s},
        {"not initialized before connection refused", plain(u"not initialized: Connection refused"_s),
         u"代理服务正在初始化，请稍后再试。"_s},
        // nothing to say
        {"only the prefix", plain(u"Exception: "_s), u"操作失败，请稍后重试"_s},
        {"blank", gatewayError(u"  "_s, 500), u"操作失败，请稍后重试"_s},
        // the session
        {"expired code", gatewayError(u"expired"_s, 401, u"auth_expired"_s), sessionText},
        {"401 without code", gatewayError(u"Token has expired"_s, 401), sessionText},
        {"unauthorized text", plain(u"unauthorized"_s), sessionText},
        // no gateway, refused connections
        {"no gateway", plain(u"No available gateway"_s), networkText},
        {"timed out", gatewayError(u"request timed out"_s), networkText},
        {"refused, case as written", plain(u"Connection refused"_s), networkText},
        // check-in
        {"already checked in", gatewayError(u"x"_s, 400, u"ALREADY_CHECKED_IN"_s), checkedInText},
        {"already checked in, text", plain(u"今天已经签到"_s), checkedInText},
        {"no check-in", plain(u"当前套餐不支持签到"_s), u"当前套餐不支持签到。"_s},
        {"plan expired", plain(u"您的套餐已到期"_s), u"套餐已到期，请续费后再签到。"_s},
        // the service is changing or failing
        {"route not found", plain(u"Route not found"_s), u"客户端接口正在更新，请稍后重试。"_s},
        {"404", gatewayError(u"Not Found"_s, 404), u"客户端接口正在更新，请稍后重试。"_s},
        {"html", gatewayError(u"<!DOCTYPE html><p>oops</p>"_s, 500), serverBusyText},
        {"bad gateway words", plain(u"Bad Gateway"_s), serverBusyText},
        {"upstream", gatewayError(u"UPSTREAM_ERROR"_s, 500), serverBusyText},
        {"503", gatewayError(u"down"_s, 503), serverBusyText},
        {"504", gatewayError(u"down"_s, 504), serverBusyText},
        {"traffic left", plain(u"You have not used up your traffic"_s),
         u"当前套餐流量尚未完全用尽，暂时不能提前开启下一周期。"_s},
        // the error's own words
        {"own message, prefix stripped once", plain(u" Exception: Exception: 优惠券无效 "_s),
         u"Exception: 优惠券无效"_s},
        {"a 500 with a message", gatewayError(u"库存不足"_s, 500), u"库存不足"_s},
        {"a thrown text", std::make_exception_ptr(u"订单不存在"_s), u"订单不存在"_s},
        {"an unknown throw", std::make_exception_ptr(42), u"unknown error"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The mapper takes an exception_ptr, so things not derived from std::exception can arrive
        // too. A thrown QString is shown as its own text, and the int 42 ends as "unknown error".
        EXPECT_EQ(friendlyGatewayError(c.error), c.expected);
    }
}

// A failure that reads both as a lost session and as a network failure: the
// transport's own markers, the core's start-up and an empty text come before
// the session; the session comes before the words of a failed connection.
TEST_F(GatewayErrorTextsTest, TheSessionRuleStandsBetweenTheTwoNetworkRules)
{
    // Each row carries two signals. "No available gateway" alone is a network failure in the table
    // above, but with TOKEN_EXPIRED it becomes a lost session. "Connection reset" and TLS words
    // keep the network text even beside "Unauthorized" or a 401. In the last row the text is
    // blank, and that settles the answer before the 401 is considered.
    const Case cases[] = {
        {"401 that timed out", gatewayError(u"request timed out"_s, 401), sessionText},
        {"unauthorized, connection refused", plain(u"UNAUTHORIZED: Connection refused"_s), sessionText},
        {"expired token, no gateway", gatewayError(u"No available gateway"_s, 401, u"TOKEN_EXPIRED"_s), sessionText},
        {"unauthorized, connection reset", plain(u"Unauthorized: connection reset by peer"_s), networkText},
        {"401 in the TLS handshake", gatewayError(u"TLS handshake failed"_s, 401), networkText},
        {"the HTTP client failed on a 401",
         transport(u"ConnectionRefusedError: UNAUTHORIZED https://gw.example/client/account"_s), networkText},
        {"unauthorized while the core starts", plain(u"Unauthorized: core not initialized"_s),
         u"代理服务正在初始化，请稍后再试。"_s},
        {"401 without words", gatewayError(u" "_s, 401), u"操作失败，请稍后重试"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(friendlyGatewayError(c.error), c.expected);
    }
}

TEST_F(GatewayErrorTextsTest, TextRulesAreCaseSensitiveWhereTheTextIsReadAsWritten)
{
    // "connection refused" in lower case is not the phrase the network rule
    // looks for, so the text itself is shown.
    EXPECT_EQ(friendlyGatewayError(gatewayError(u"connection refused"_s)), u"connection refused"_s);
    // The same words with a capital R give the "interface is being updated" text in the general
    // table. In lower case no rule holds, and the error's own words come through unchanged.
    EXPECT_EQ(friendlyGatewayError(plain(u"route not found"_s)), u"route not found"_s);
    // The code of a GATEWAY_NETWORK error is taken as written.
    EXPECT_EQ(friendlyGatewayError(gatewayError(u"gone"_s, std::nullopt, u"gateway_network"_s)), u"gone"_s);
}

// Covers what differs from the general mapper as well as what is handed on to it. The rows with
// 503 and with a bare 401 have no sign-in rule of their own and must come out with the general
// texts.
TEST_F(GatewayErrorTextsTest, TheSignInMapperHasItsOwnTextsForCredentialsAndPermission)
{
    // Two differences are easy to miss. The code gateway_network is accepted here in lower case,
    // while the general mapper shows the error's own text for it. The code UPSTREAM_ERROR gives
    // the network text here, while the general mapper answers that word with the busy text.
    // Credentials are recognised by code or by phrase, the latter even with status 400.
    const Case cases[] = {
        {"time phrase in any case", plain(u"Time_Sync_Required"_s), timeText},
        {"gateway unreachable", gatewayError(u"x"_s, std::nullopt, u"gateway_network"_s), networkText},
        {"upstream", gatewayError(u"x"_s, 502, u"UPSTREAM_ERROR"_s), networkText},
        {"banned with a message", gatewayError(u"账号违规"_s, 403, u"BANNED"_s), u"账号违规"_s},
        {"banned, bare word", gatewayError(u"Exception: BANNED"_s, 403, u"BANNED"_s), u"账号已被封禁，请联系客服"_s},
        {"forbidden", gatewayError(u"no"_s, 403, u"FORBIDDEN"_s), u"当前账号无权限，请联系客服。"_s},
        {"rate", gatewayError(u"no"_s, 429, u"RATE_LIMITED"_s), u"请求过于频繁，请稍后再试。"_s},
        {"bad request", gatewayError(u"x"_s, 400, u"BAD_REQUEST"_s), u"登录信息格式有误，请重新输入账号密码。"_s},
        {"validation", plain(u"VALIDATION error"_s), u"登录信息格式有误，请重新输入账号密码。"_s},
        {"credentials code", gatewayError(u"x"_s, 401, u"invalid_credentials"_s), credentialsText},
        {"password phrase", gatewayError(u"Password is incorrect"_s, 400), credentialsText},
        {"Chinese phrase", plain(u"账号或密码错误"_s), credentialsText},
        {"wrong password", plain(u"Wrong Password"_s), credentialsText},
        {"the rest as the general mapper", gatewayError(u"x"_s, 503), serverBusyText},
        {"an expired session at sign-in", gatewayError(u"x"_s, 401), sessionText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(friendlyLoginError(c.error), c.expected);
    }
    // Sends the FORBIDDEN error from the table through the general mapper, so that the two texts
    // cannot be merged unnoticed: only the general one also tells the user to sign in again.
    EXPECT_EQ(friendlyGatewayError(gatewayError(u"no"_s, 403, u"FORBIDDEN"_s)),
              u"当前账号无权限，请重新登录或联系客服。"_s);
}

TEST_F(GatewayErrorTextsTest, TheCheckInMapperNamesTheReasonsACheckInFails)
{
    // The common answer for refusals without a more exact reason, whether they come as a business
    // error, a bad request or validation words.
    const QString failed = u"签到失败，请稍后再试。"_s;
    // BUSINESS_ERROR appears three times with different results, so the words must be read before
    // the code decides: an unsupported plan and an expired plan get their own texts, and 活动未开始
    // falls to the common one. BAD_REQUEST also differs from the general mapper, which would speak
    // of wrong input. The row with 提交内容有误 covers the same refusal arriving as text only.
    const Case cases[] = {
        {"already", plain(u"You have already checked in today"_s), checkedInText},
        {"already, code", gatewayError(u"x"_s, 409, u"check_in_already"_s), checkedInText},
        {"plan without check-in", gatewayError(u"当前套餐不支持签到"_s, 400, u"BUSINESS_ERROR"_s),
         u"当前套餐不支持签到。"_s},
        {"plan expired", gatewayError(u"套餐已到期"_s, 400, u"BUSINESS_ERROR"_s), u"套餐已到期，请续费后再签到。"_s},
        {"session text", plain(u"Exception: 登录已失效"_s), sessionText},
        {"session code", gatewayError(u"x"_s, 401, u"INVALID_ACCESS_TOKEN"_s), sessionText},
        {"business refusal", gatewayError(u"活动未开始"_s, 400, u"BUSINESS_ERROR"_s), failed},
        {"bad request", gatewayError(u"x"_s, 400, u"BAD_REQUEST"_s), failed},
        {"validation", plain(u"validation"_s), failed},
        {"bad input text", plain(u"提交内容有误"_s), failed},
        {"the rest as the general mapper", gatewayError(u"x"_s, std::nullopt, u"GATEWAY_NETWORK"_s), networkText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(friendlyCheckInError(c.error), c.expected);
    }
}

TEST_F(GatewayErrorTextsTest, AnExpiredSessionIsToldFromOtherRefusals)
{
    // Like Case, but with a yes or no as the expected result, since the function under test
    // answers a question and produces no text.
    struct Flag {
        const char* what;
        std::exception_ptr error;
        bool expected;
    };
    // The code is looked at first. Session codes say yes whatever the status is, even 403 or none;
    // refusal codes say no even with a 401 and the word UNAUTHORIZED. The status counts only when
    // there is no code: 401 alone is true, 401 with OTHER and the text "x" is false. After that
    // the words decide, and credential or validation words outweigh "unauthorized".
    const Flag cases[] = {
        {"expired code in lower case", gatewayError(u"x"_s, 401, u"auth_expired"_s), true},
        {"unauthorized code", gatewayError(u"x"_s, 403, u"UNAUTHORIZED"_s), true},
        {"token codes", gatewayError(u"x"_s, std::nullopt, u"Token_Expired"_s), true},
        {"bad request with 401", gatewayError(u"x"_s, 401, u"BAD_REQUEST"_s), false},
        {"refusals never expire the session", gatewayError(u"UNAUTHORIZED"_s, 401, u"NOT_FOUND"_s), false},
        {"gateway unreachable", gatewayError(u"unauthorized"_s, 401, u"GATEWAY_NETWORK"_s), false},
        {"401 without code", gatewayError(u"x"_s, 401), true},
        {"401 with an unknown code reads the text", gatewayError(u"x"_s, 401, u"OTHER"_s), false},
        {"unknown code, text says so", gatewayError(u"Invalid access token"_s, 400, u"OTHER"_s), true},
        {"plain text in any case", plain(u"Request was Unauthorized"_s), true},
        {"token expired with a blank", plain(u"token expired"_s), true},
        {"token_expired with an underscore is no phrase", plain(u"token_expired"_s), false},
        {"credentials before unauthorized", plain(u"INVALID_CREDENTIALS: unauthorized"_s), false},
        {"validation before unauthorized", plain(u"validation: unauthorized"_s), false},
        {"Chinese credentials text", plain(u"邮箱或密码 unauthorized"_s), false},
        {"a 403 without code", gatewayError(u"x"_s, 403), false},
        {"the transport failed", transport(u"unauthorized proxy"_s), true},
        {"nothing", plain(QString()), false},
    };
    for (const Flag& c : cases) {
        SCOPED_TRACE(c.what);
        // This answer may differ from the text the user sees. A transport failure mentioning
        // "unauthorized" counts as an expired session here, while friendlyGatewayError reports a
        // similar one as a network failure.
        EXPECT_EQ(isAuthExpired(c.error), c.expected);
    }
}

TEST_F(GatewayErrorTextsTest, ARejectedRefreshTokenIsRecognisedByCodeOrWords)
{
    struct Flag {
        const char* what;
        std::exception_ptr error;
        bool expected;
    };
    // An unrelated code does not end the search: AUTH_EXPIRED with the text "Refresh token
    // expired" is still a yes. Among the words, "refresh token" needs a companion such as
    // "invalid", "expired" or "forbidden"; neither it nor "forbidden" is enough alone.
    // TOKEN_EXPIRED must stay a no, or an expired access token would be taken for a rejected
    // refresh token.
    const Flag cases[] = {
        {"code", gatewayError(u"x"_s, 401, u"invalid_refresh_token"_s), true},
        {"expired code", gatewayError(u"x"_s, 401, u"REFRESH_TOKEN_EXPIRED"_s), true},
        {"invalid code", gatewayError(u"x"_s, 401, u"REFRESH_TOKEN_INVALID"_s), true},
        {"another code reads the text", gatewayError(u"Refresh token expired"_s, 401, u"AUTH_EXPIRED"_s), true},
        {"words", plain(u"invalid refresh token"_s), true},
        {"refresh token and forbidden in any case", plain(u"Refresh Token: Forbidden"_s), true},
        {"refresh token alone", plain(u"refresh token"_s), false},
        {"forbidden alone", gatewayError(u"forbidden"_s, 403, u"FORBIDDEN"_s), false},
        {"an expired access token", gatewayError(u"x"_s, 401, u"TOKEN_EXPIRED"_s), false},
    };
    for (const Flag& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isRefreshTokenInvalid(c.error), c.expected);
    }
}

TEST_F(GatewayErrorTextsTest, AMissingAccountOperationFallsBackToTheSubscription)
{
    struct Flag {
        const char* what;
        std::exception_ptr error;
        bool expected;
    };
    // The second row is the text that friendlyGatewayError itself returns for a 404, so an error
    // that was mapped and wrapped again is still recognised. Changing that text in one place only
    // would break this. The status is read from the exception and never from words, hence the no
    // for a plain "404".
    const Flag cases[] = {
        {"route not found", plain(u"Exception: Route not found: /client/account"_s), true},
        {"already mapped text", plain(u"客户端接口正在更新，请稍后重试。"_s), true},
        {"status 404", gatewayError(u"x"_s, 404), true},
        {"status 500", gatewayError(u"x"_s, 500), false},
        {"route in lower case", plain(u"route not found"_s), false},
        {"a plain error does not carry a status", plain(u"404"_s), false},
    };
    for (const Flag& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shouldFallbackToSubscription(c.error), c.expected);
    }
    // The mapped text of an account failure still selects the fallback.
    EXPECT_TRUE(shouldFallbackToSubscription(plain(friendlyGatewayError(gatewayError(u"x"_s, 404)))));
}

TEST_F(GatewayErrorTextsTest, HugeAndRepetitiveServerMessagesAreMappedLikeAnyOther)
{
    // The service's message is outside input: a megabyte of it, or one made
    // of nothing but prefixes, must neither crash nor crawl.
    setActiveClientConfigForMessages(configWith({{u"OTHER"_s, u"x"_s}}));
    // Eleven characters repeated 100000 times, 1.1 million in all. Only one prefix may go, so
    // 99999 remain, less the final blank that trimming removes. Stripping in a loop would leave an
    // empty text and a different answer.
    const QString prefixes = u"Exception: "_s.repeated(100000);
    EXPECT_EQ(friendlyGatewayError(gatewayError(prefixes, 500)), u"Exception: "_s.repeated(99999).trimmed());
    // About 1.15 million characters that mix words of several rules: a session word, a connection
    // word and the word for a plan. No NETWORK_ERROR text is installed, so "socket" brings up no
    // service text and "unauthorized" settles the answer.
    const QString words = u"unauthorized socket 套餐 "_s.repeated(50000);
    EXPECT_EQ(friendlyGatewayError(plain(words)), sessionText);
    EXPECT_EQ(friendlyLoginError(plain(words)), sessionText);
    EXPECT_TRUE(isAuthExpired(plain(words)));
    // "refresh token" occurs nowhere in the text, so the no can be given only after the whole of
    // it has been searched.
    EXPECT_FALSE(isRefreshTokenInvalid(plain(words)));
}
