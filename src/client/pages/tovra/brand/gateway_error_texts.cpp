/*
 * Sorts a failure into a user text or a yes/no answer by testing its code, HTTP status and wording
 * in a fixed order, where the first match wins. That order is the behaviour: moving a test changes
 * what users see for errors that match several. The sign-in and check-in mappers try their own
 * cases first and hand the rest to friendlyGatewayError, which in the end shows the error's own
 * text. All of them work on a Facts value built per call, and the exception_ptr overloads only
 * convert and forward.
 */
#include "pages/tovra/brand/gateway_error_texts.h"

#include "gateway/tovra_checkin_errors.h"
#include "pages/tovra/brand/client_config_for_messages.h"

#include <QStringList>

#include <initializer_list>

using namespace Qt::StringLiterals;

namespace tovra::pages::brand {

namespace {

// Parts of these texts are also search phrases further down, so that an error already carrying
// such a text is recognised again. For example, shouldFallbackToSubscription looks for the start
// of updatingText, and friendlyCheckInError for the start of sessionText. Changing a wording here
// means changing the matching phrase too.
const QString timeText = u"设备时间不准确，请开启系统自动日期和时间后重新登录。"_s;
const QString bannedText = u"账号已被封禁，请联系客服"_s;
const QString forbiddenText = u"当前账号无权限，请重新登录或联系客服。"_s;
const QString forbiddenAtSignInText = u"当前账号无权限，请联系客服。"_s;
const QString rateText = u"请求过于频繁，请稍后再试。"_s;
const QString credentialsText = u"邮箱或密码不正确"_s;
const QString badInputText = u"提交内容有误，请检查后重试。"_s;
const QString badInputAtSignInText = u"登录信息格式有误，请重新输入账号密码。"_s;
const QString networkText = u"网络连接异常，请稍后再试。"_s;
const QString initialisingText = u"代理服务正在初始化，请稍后再试。"_s;
const QString emptyText = u"操作失败，请稍后重试"_s;
const QString sessionText = u"登录已失效，请重新登录"_s;
const QString checkedInText = u"今天已经签到过了"_s;
const QString noCheckInText = u"当前套餐不支持签到。"_s;
const QString planExpiredText = u"套餐已到期，请续费后再签到。"_s;
const QString checkInFailedText = u"签到失败，请稍后再试。"_s;
const QString updatingText = u"客户端接口正在更新，请稍后重试。"_s;
const QString serverBusyText = u"服务器繁忙，请稍后重试"_s;
const QString trafficLeftText = u"当前套餐流量尚未完全用尽，暂时不能提前开启下一周期。"_s;

// The error codes the service may hold texts for, in the order they are
// looked for in an error's text.
const QStringList knownCodes = {
    u"TIME_SYNC_REQUIRED"_s,
    u"INVALID_CREDENTIALS"_s,
    u"INVALID_REFRESH_TOKEN"_s,
    u"REFRESH_TOKEN_EXPIRED"_s,
    u"REFRESH_TOKEN_INVALID"_s,
    u"AUTH_EXPIRED"_s,
    u"UNAUTHORIZED"_s,
    u"INVALID_ACCESS_TOKEN"_s,
    u"TOKEN_EXPIRED"_s,
    u"GATEWAY_NETWORK"_s,
    u"UPSTREAM_ERROR"_s,
    u"BAD_REQUEST"_s,
    u"RATE_LIMITED"_s,
    u"BANNED"_s,
    u"FORBIDDEN"_s,
    u"BUSINESS_ERROR"_s,
    u"NOT_FOUND"_s,
    u"SUBMITTED DATA IS NOT VALID"_s,
    u"VALIDATION"_s,
};

// What the mappers read of an error, derived once per call.
struct Facts {
    // A reference, so a Facts must not outlive the error it was built from; the mappers keep it as
    // a local.
    const ErrorParts& parts;
    QString raw;   // the error's text form
    QString text;  // without its first "Exception: ", trimmed
    QString lower; // text, lower-cased
    QString code;  // the gateway's code upper-cased; empty when it has none
    bool hasCode = false;

    explicit Facts(const ErrorParts& error) : parts(error), raw(error.text)
    {
        text = raw;
        // The 11 characters are removed wherever they first occur, not just at the start: "Login
        // Exception: timed out" becomes "Login timed out". A second occurrence stays.
        if (const qsizetype at = text.indexOf(u"Exception: "_s); at >= 0)
            text.remove(at, 11);
        text = text.trimmed();
        lower = text.toLower();
        if (error.code) {
            // A code that is present but empty also counts as having one, which rules out the
            // plain 401 test in isAuthExpired.
            hasCode = true;
            code = error.code->toUpper();
        }
    }

    bool codeIs(QStringView wanted) const { return hasCode && code == wanted; }
    bool codeIsAny(std::initializer_list<QStringView> wanted) const
    {
        for (QStringView w : wanted)
            if (codeIs(w))
                return true;
        return false;
    }
    // An error without a status equals no number, so this is then false.
    bool status(int wanted) const { return parts.statusCode == wanted; }
};

// The comparison is case-sensitive: needles must be written in the case of the text passed in,
// lower case for a lowered text and capitals for a raised one.
bool containsAny(const QString& haystack, std::initializer_list<QStringView> needles)
{
    for (QStringView needle : needles)
        if (haystack.contains(needle))
            return true;
    return false;
}

bool looksLikeBadInput(const QString& lower)
{
    return containsAny(lower, {u"submitted data is not valid", u"validation"});
}

// A failure of the connection rather than an answer of the service. The
// HTTP client's failures (its socket errors included) are recognised by
// their type, which no message of the service can imitate.
bool looksLikeTransportFailure(const Facts& f)
{
    return f.parts.transport || containsAny(f.text, {u"Failed host lookup", u"Can't assign requested address"})
           || containsAny(f.lower, {u"handshake", u"tls", u"certificate", u"connection terminated", u"connection reset",
                                    u"connection closed", u"network unavailable"});
}

// The service's own words win because they may give a reason; an empty text or the bare code
// "BANNED" tells the user nothing and is replaced.
QString bannedMessage(const Facts& f) { return !f.text.isEmpty() && f.text != u"BANNED" ? f.text : bannedText; }

} // namespace

std::optional<QString> dynamicErrorMessage(const ErrorParts& error)
{
    // Gathers the keys to look up, the error's own code first. Code " banned ", status 403 and
    // text "Forbidden" give BANNED, HTTP_403, STATUS_403, 403, FORBIDDEN.
    QStringList candidates;
    if (error.code) {
        const QString code = error.code->trimmed().toUpper();
        if (!code.isEmpty())
            candidates.append(code);
    }
    if (error.statusCode) {
        const QString status = QString::number(*error.statusCode);
        candidates << u"HTTP_"_s + status << u"STATUS_"_s + status << status;
    }
    const QString upper = error.text.toUpper();
    // One text can add several keys: "refresh_token_expired" adds REFRESH_TOKEN_EXPIRED and then
    // TOKEN_EXPIRED, the longer one first because of the list's order. Spaces become underscores
    // in the key, on a copy because replace() changes the string it is called on.
    for (const QString& known : knownCodes)
        if (upper.contains(known))
            candidates.append(QString(known).replace(u' ', u'_'));
    if (upper.contains(u"BAD GATEWAY"_s))
        candidates.append(u"BAD_GATEWAY"_s);
    if (upper.contains(u"SOCKET"_s) || upper.contains(u"CONNECTION"_s))
        candidates.append(u"NETWORK_ERROR"_s);
    return activeClientConfigForMessages().errorMessageForAny(candidates);
}

QString friendlyGatewayError(const ErrorParts& error)
{
    if (auto configured = dynamicErrorMessage(error))
        return *configured;
    const Facts f(error);
    // Tested ahead of the other codes and phrases, so an error that also looks like a refused
    // request still tells the user to correct the clock.
    if (f.codeIs(u"TIME_SYNC_REQUIRED") || f.text.contains(u"TIME_SYNC_REQUIRED"_s)
        || f.lower.contains(u"request timestamp expired"_s) || f.text.contains(u"设备时间不准确"_s))
        return timeText;
    // Codes are tested before loose phrases, so a ban whose text happens to mention "certificate"
    // is not reported as a network problem.
    if (f.codeIs(u"BANNED"))
        return bannedMessage(f);
    if (f.codeIs(u"FORBIDDEN"))
        return forbiddenText;
    if (f.codeIs(u"RATE_LIMITED"))
        return rateText;
    if (f.codeIs(u"INVALID_CREDENTIALS"))
        return credentialsText;
    if (f.codeIs(u"BAD_REQUEST") || looksLikeBadInput(f.lower))
        return badInputText;
    if (error.code == u"GATEWAY_NETWORK"_s)
        return networkText;
    if (looksLikeTransportFailure(f))
        return networkText;
    if (f.lower.contains(u"not initialized"_s))
        return initialisingText;
    // Comes before the status tests below: a 502 without code or text gets this general text, not
    // the one for a busy server.
    if (f.text.isEmpty())
        return emptyText;
    // Stands before the phrases below, so a 401 without a code asks for a new sign-in even when
    // its text says "timed out".
    if (isAuthExpired(error))
        return sessionText;
    if (containsAny(f.text, {u"No available gateway", u"NO_AVAILABLE_GATEWAY", u"Connection failed",
                             u"connection error", u"Connection refused", u"timed out"}))
        return networkText;
    if (isTovraAlreadyCheckedInError(error))
        return checkedInText;
    if (f.text.contains(u"套餐不支持签到"_s))
        return noCheckInText;
    if (f.text.contains(u"套餐已到期"_s))
        return planExpiredText;
    if (f.text.contains(u"Route not found"_s) || f.status(404))
        return updatingText;
    // The HTML phrases catch error pages sent in place of an answer; without them the last line
    // would show raw markup to the user.
    if (containsAny(f.text, {u"<!DOCTYPE html", u"<html", u"Bad Gateway", u"Gateway request failed (502)", u"UPSTREAM"})
        || f.status(502) || f.status(503) || f.status(504))
        return serverBusyText;
    if (containsAny(f.text, {u"not used up your traffic", u"cannot renew your subscription"}))
        return trafficLeftText;
    // Nothing matched, so the user sees the error's text without its prefix. It can't be empty
    // here, as that case returned above.
    return f.text;
}

QString friendlyLoginError(const ErrorParts& error)
{
    if (auto configured = dynamicErrorMessage(error))
        return *configured;
    const Facts f(error);
    // Unlike the general mapper, the phrases are looked for in the whole text.
    const QString lower = f.raw.toLower();
    // The codes have the same meaning as in the general mapper, but UPSTREAM_ERROR counts as a
    // network failure here, while the general one has no test for that code.
    if (f.codeIs(u"TIME_SYNC_REQUIRED")
        || containsAny(lower, {u"time_sync_required", u"request timestamp expired", u"设备时间不准确"}))
        return timeText;
    if (f.codeIsAny({u"GATEWAY_NETWORK", u"UPSTREAM_ERROR"}))
        return networkText;
    if (f.codeIs(u"BANNED"))
        return bannedMessage(f);
    if (f.codeIs(u"FORBIDDEN"))
        return forbiddenAtSignInText;
    if (f.codeIs(u"RATE_LIMITED"))
        return rateText;
    if (f.codeIs(u"BAD_REQUEST") || looksLikeBadInput(lower))
        return badInputAtSignInText;
    // The phrases also catch a wrong password reported without a code. Bad input is tested first,
    // so an error matching both asks for the details to be entered again.
    if (f.codeIs(u"INVALID_CREDENTIALS")
        || containsAny(lower, {u"邮箱或密码", u"账号或密码", u"密码不正确", u"password is incorrect", u"wrong password",
                               u"invalid password", u"invalid credentials"}))
        return credentialsText;
    return friendlyGatewayError(error);
}

QString friendlyCheckInError(const ErrorParts& error)
{
    // Unlike the other two mappers, this one does not start with the service's configured texts.
    // They are reached only through friendlyGatewayError at the end, so a recognised check-in
    // outcome keeps its built-in wording.
    const Facts f(error);
    if (isTovraAlreadyCheckedInError(error))
        return checkedInText;
    if (f.text.contains(u"套餐不支持签到"_s))
        return noCheckInText;
    if (f.text.contains(u"套餐已到期"_s))
        return planExpiredText;
    if (f.text.contains(u"登录已失效"_s) || isAuthExpired(error))
        return sessionText;
    // Must precede the general mapper, which would answer BAD_REQUEST with the advice to check the
    // submitted content, though a check-in has no form to correct.
    if (f.codeIsAny({u"BAD_REQUEST", u"BUSINESS_ERROR"}) || looksLikeBadInput(f.lower)
        || f.text.contains(u"提交内容有误"_s))
        return checkInFailedText;
    return friendlyGatewayError(error);
}

// The code decides first, then a 401 without a code, then the wording. A wrong password sent as
// 401 with INVALID_CREDENTIALS is therefore false, and no session refresh is tried for it. A 401
// with a code in neither list is decided by its text alone.
bool isAuthExpired(const ErrorParts& error)
{
    const Facts f(error);
    if (f.codeIsAny({u"INVALID_CREDENTIALS", u"BAD_REQUEST", u"BUSINESS_ERROR", u"BANNED", u"FORBIDDEN",
                     u"RATE_LIMITED", u"GATEWAY_NETWORK", u"UPSTREAM_ERROR", u"NOT_FOUND"}))
        return false;
    if (f.codeIsAny({u"AUTH_EXPIRED", u"UNAUTHORIZED", u"INVALID_ACCESS_TOKEN", u"TOKEN_EXPIRED"}))
        return true;
    if (!f.hasCode && f.status(401))
        return true;
    const QString upper = f.raw.toUpper();
    // Exclusions come before the positive phrases: "Validation failed: unauthorized" is a rejected
    // input, not an expired session.
    if (containsAny(upper, {u"INVALID_CREDENTIALS", u"BAD_REQUEST", u"BUSINESS_ERROR", u"SUBMITTED DATA IS NOT VALID",
                            u"VALIDATION", u"邮箱或密码", u"提交内容有误"}))
        return false;
    return containsAny(upper, {u"UNAUTHORIZED", u"INVALID ACCESS TOKEN", u"TOKEN EXPIRED"});
}

// This and isAuthExpired can both hold: the text "refresh token expired" without a code also
// contains "token expired". A caller that treats the two differently has to mind which it asks
// first.
bool isRefreshTokenInvalid(const ErrorParts& error)
{
    const Facts f(error);
    if (f.codeIsAny({u"INVALID_REFRESH_TOKEN", u"REFRESH_TOKEN_EXPIRED", u"REFRESH_TOKEN_INVALID"}))
        return true;
    const QString upper = f.raw.toUpper();
    if (containsAny(upper, {u"INVALID REFRESH TOKEN", u"REFRESH TOKEN EXPIRED", u"REFRESH TOKEN INVALID"}))
        return true;
    // Both words may stand anywhere and in either order, as in "Forbidden: refresh token revoked".
    return upper.contains(u"REFRESH TOKEN"_s) && upper.contains(u"FORBIDDEN"_s);
}

bool shouldFallbackToSubscription(const ErrorParts& error)
{
    // The code is not consulted, so a 404 counts whatever code comes with it. The text is searched
    // unchanged, so the phrases must match in case.
    return error.text.contains(u"Route not found"_s) || error.text.contains(u"客户端接口正在更新"_s)
           || error.statusCode == 404;
}

// These overloads flatten the exception with ErrorParts::of and forward, so both forms of a
// failure get the same answer; new rules belong in the ErrorParts versions.
std::optional<QString> dynamicErrorMessage(std::exception_ptr error)
{
    return dynamicErrorMessage(ErrorParts::of(error));
}
QString friendlyGatewayError(std::exception_ptr error) { return friendlyGatewayError(ErrorParts::of(error)); }
QString friendlyLoginError(std::exception_ptr error) { return friendlyLoginError(ErrorParts::of(error)); }
QString friendlyCheckInError(std::exception_ptr error) { return friendlyCheckInError(ErrorParts::of(error)); }
bool isAuthExpired(std::exception_ptr error) { return isAuthExpired(ErrorParts::of(error)); }
bool isRefreshTokenInvalid(std::exception_ptr error) { return isRefreshTokenInvalid(ErrorParts::of(error)); }
bool shouldFallbackToSubscription(std::exception_ptr error)
{
    return shouldFallbackToSubscription(ErrorParts::of(error));
}

} // namespace tovra::pages::brand
