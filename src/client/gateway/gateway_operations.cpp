// The gateway's operations: each builds its path, headers and body, goes
// through the pipeline and reads its record.
#include "gateway/gateway_client.h"

#include <QPointer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tovra {

namespace gateway {

namespace {

// Works on the UTF-8 bytes, so one character may give several escapes: "é" becomes %C3%A9. ASCII
// letters and digits stay, as do the bytes listed in `keep`.
QString percentEncode(const QString& value, QByteArrayView keep, bool spaceAsPlus)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    QString out;
    for (const char c : value.toUtf8()) {
        // Plain char may be signed; without the cast a byte from 0x80 up could turn into a
        // negative index into the hex table.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
            || keep.contains(c)) {
            out += QLatin1Char(c);
        } else if (byte == ' ' && spaceAsPlus) {
            out += u'+';
        } else {
            out += u'%';
            out += QLatin1Char(hex[byte >> 4]);
            out += QLatin1Char(hex[byte & 0xF]);
        }
    }
    return out;
}

} // namespace

// The two encoders differ in the space and in some punctuation: "a b!" becomes "a+b%21" here and
// "a%20b!" in encodeUriComponent().
QString formEncodeQueryValue(const QString& value) { return percentEncode(value, "-_.~", true); }

QString encodeUriComponent(const QString& value) { return percentEncode(value, "-_.!~*'()", false); }

} // namespace gateway

namespace {

HeaderList bearer(const GatewaySession& session)
{
    return {{"Authorization", "Bearer " + session.accessToken.toUtf8()}};
}

Json text(const QString& value) { return value.toStdString(); }

// The object items of data[key] that read into records passing the filter.
template <JsonRecord T, class Keep>
QList<T> listOf(const Json& data, const char* key, Keep keep)
{
    QList<T> out;
    // A missing key or a value that isn't an array gives an empty list, not an error, so callers
    // can't tell it from a list without entries.
    const Json* list = gateway::jsonMember(data, key);
    if (!list || !list->is_array())
        return out;
    for (const Json& item : *list) {
        if (!item.is_object())
            continue;
        // The filter sees the finished record, not the JSON, so it can rely on whatever
        // conversions the record's reader made.
        T record = gateway::recordFromData<T>(item);
        if (keep(record))
            out.append(std::move(record));
    }
    return out;
}

const auto keepAll = [](const auto&) { return true; };

} // namespace

// The common step for operations that need just the data part: requestJson() fetches the whole
// answer and requireData() takes the data out of it. Operations that read the whole answer or its
// payload call requestJson() themselves.
QCoro::Task<Json> GatewayClient::requestData(QString method, QString path, std::optional<Json> data, HeaderList headers)
{
    auto request = requestJson(std::move(method), std::move(path), std::move(data), std::move(headers));
    const Json answer = co_await std::move(request);
    co_return gateway::requireData(answer);
}

QCoro::Task<QString> GatewayClient::requestMessage(QString method, QString path, std::optional<Json> data,
                                                   HeaderList headers, QString fallback)
{
    auto request = requestData(std::move(method), std::move(path), std::move(data), std::move(headers));
    const Json answer = co_await std::move(request);
    const Json* message = gateway::jsonMember(answer, "message");
    // The fallback stands in only for a missing or null message; any other value is shown in its
    // text form.
    co_return message && !message->is_null() ? gateway::textForm(*message) : fallback;
}

// Goes out without a bearer header, so it can be called before there is a session.
QCoro::Task<GatewayAuthConfig> GatewayClient::authConfig()
{
    auto request = requestData(u"GET"_s, u"/client/auth/config"_s, std::nullopt, {});
    co_return gateway::recordFromData<GatewayAuthConfig>(co_await std::move(request));
}

QCoro::Task<QString> GatewayClient::sendEmailCode(QString email)
{
    // Not a coroutine itself: it hands back the task of requestMessage(), which holds its
    // arguments by value, so nothing refers to this function's parameters after the return. The
    // other operations that return a message work the same way.
    return requestMessage(u"POST"_s, u"/client/auth/email-code"_s, Json{{"email", text(email)}}, {},
                          u"验证码已发送，请注意查收"_s);
}

QCoro::Task<QString> GatewayClient::registerAccount(QString email, QString emailCode, QString inviteCode,
                                                    QString password)
{
    Json body{{"email", text(email)}, {"password", text(password)}};
    // Empty codes are left out of the body, so the gateway sees an absent field and not an empty
    // string.
    if (!emailCode.isEmpty())
        body["emailCode"] = text(emailCode);
    if (!inviteCode.isEmpty())
        body["inviteCode"] = text(inviteCode);
    return requestMessage(u"POST"_s, u"/client/auth/register"_s, std::move(body), {}, u"注册成功"_s);
}

QCoro::Task<GatewaySession> GatewayClient::login(QString email, QString password)
{
    auto request =
        requestJson(u"POST"_s, u"/client/auth/login"_s, Json{{"email", text(email)}, {"password", text(password)}});
    const Json answer = co_await std::move(request);
    // The whole answer is passed on, not just its data. The clock is read after the wait, so the
    // time given to the session is that of the answer's arrival and not of the request.
    co_return gateway::sessionFromResponse(answer, email, nowSeconds());
}

QCoro::Task<GatewaySession> GatewayClient::refreshSession(QString refreshToken)
{
    auto request = requestJson(u"POST"_s, u"/client/auth/refresh"_s, Json{{"refreshToken", text(refreshToken)}});
    const Json answer = co_await std::move(request);
    // A refresh knows only the token, so no email is supplied here, unlike in login().
    co_return gateway::sessionFromResponse(answer, std::nullopt, nowSeconds());
}

QCoro::Task<QString> GatewayClient::forgotPassword(QString email, QString emailCode, QString password)
{
    return requestMessage(u"POST"_s, u"/client/auth/forgot"_s,
                          Json{{"email", text(email)}, {"password", text(password)}, {"emailCode", text(emailCode)}},
                          {}, u"密码已重置"_s);
}

QCoro::Task<GatewayAccount> GatewayClient::account(GatewaySession session)
{
    auto request = requestData(u"GET"_s, u"/client/account"_s, std::nullopt, bearer(session));
    co_return gateway::accountFromData(co_await std::move(request));
}

QCoro::Task<GatewaySubscription> GatewayClient::subscription(GatewaySession session)
{
    auto request = requestData(u"GET"_s, u"/client/subscription"_s, std::nullopt, bearer(session));
    co_return gateway::recordFromData<GatewaySubscription>(co_await std::move(request));
}

// The new password comes before the old one. Both are plain strings, so swapped arguments would
// compile and send each under the other's field.
QCoro::Task<QString> GatewayClient::changePassword(GatewaySession session, QString newPassword, QString oldPassword)
{
    return requestMessage(u"POST"_s, u"/client/account/change-password"_s,
                          Json{{"oldPassword", text(oldPassword)}, {"newPassword", text(newPassword)}}, bearer(session),
                          u"密码已修改"_s);
}

QCoro::Task<QString> GatewayClient::checkIn(GatewaySession session)
{
    // The session's token is all the gateway gets here: there is no data to send.
    return requestMessage(u"POST"_s, u"/client/account/checkin"_s, std::nullopt, bearer(session), u"签到成功"_s);
}

QCoro::Task<QString> GatewayClient::newPeriod(GatewaySession session)
{
    return requestMessage(u"POST"_s, u"/client/account/new-period"_s, std::nullopt, bearer(session),
                          u"已提前开启新周期"_s);
}

QCoro::Task<QList<GatewayTrafficRecord>> GatewayClient::trafficLog(GatewaySession session)
{
    auto request = requestData(u"GET"_s, u"/client/account/traffic-log"_s, std::nullopt, bearer(session));
    // Every object in the list is kept, even when its fields are empty.
    co_return listOf<GatewayTrafficRecord>(co_await std::move(request), "records", keepAll);
}

QCoro::Task<QList<GatewayNotice>> GatewayClient::notices(GatewaySession session)
{
    auto request = requestData(u"GET"_s, u"/client/notices"_s, std::nullopt, bearer(session));
    // Availability is judged by the record itself, so notices that aren't available never reach
    // the caller.
    co_return listOf<GatewayNotice>(co_await std::move(request), "notices",
                                    [](const GatewayNotice& n) { return n.available(); });
}

QCoro::Task<QList<GatewayPlan>> GatewayClient::plans(GatewaySession session)
{
    auto request = requestData(u"GET"_s, u"/client/store/plans"_s, std::nullopt, bearer(session));
    // A plan without an id couldn't be named in createOrder() or checkCoupon(), so it is dropped.
    co_return listOf<GatewayPlan>(co_await std::move(request), "plans",
                                  [](const GatewayPlan& p) { return !p.id.isEmpty(); });
}

QCoro::Task<QList<GatewayPaymentMethod>> GatewayClient::paymentMethods(GatewaySession session)
{
    auto request = requestData(u"GET"_s, u"/client/store/payment-methods"_s, std::nullopt, bearer(session));
    co_return listOf<GatewayPaymentMethod>(co_await std::move(request), "methods",
                                           [](const GatewayPaymentMethod& m) { return !m.id.isEmpty(); });
}

QCoro::Task<GatewayCoupon> GatewayClient::checkCoupon(GatewaySession session, QString code, QString planId)
{
    auto request = requestData(u"POST"_s, u"/client/store/coupon/check"_s,
                               Json{{"code", text(code)}, {"planId", text(planId)}}, bearer(session));
    co_return gateway::recordFromData<GatewayCoupon>(co_await std::move(request));
}

// The coupon comes first and the plan last, the reverse of the order in which a purchase is
// usually described; all three are strings, so the compiler won't catch a mix-up.
QCoro::Task<GatewayOrder> GatewayClient::createOrder(GatewaySession session, QString couponCode, QString period,
                                                     QString planId)
{
    Json body{{"planId", text(planId)}, {"period", text(period)}};
    // An order without a coupon carries no coupon field at all.
    if (!couponCode.isEmpty())
        body["couponCode"] = text(couponCode);
    auto request = requestData(u"POST"_s, u"/client/store/order"_s, std::move(body), bearer(session));
    co_return gateway::orderFromData(co_await std::move(request));
}

QCoro::Task<GatewayOrder> GatewayClient::checkoutOrder(GatewaySession session, QString method, QString tradeNo)
{
    Json body{{"tradeNo", text(tradeNo)}};
    // With an empty method the field is left out, and only the trade number goes to the gateway.
    if (!method.isEmpty())
        body["method"] = text(method);
    auto request = requestData(u"POST"_s, u"/client/store/order/checkout"_s, std::move(body), bearer(session));
    co_return gateway::orderFromData(co_await std::move(request));
}

QCoro::Task<QString> GatewayClient::cancelOrder(GatewaySession session, QString tradeNo)
{
    return requestMessage(u"POST"_s, u"/client/store/order/cancel"_s, Json{{"tradeNo", text(tradeNo)}}, bearer(session),
                          u"订单已取消"_s);
}

QCoro::Task<QList<GatewayOrder>> GatewayClient::orders(GatewaySession session, std::optional<qint64> status)
{
    QString path = u"/client/store/orders"_s;
    // The test is on the optional, not on its value: a status of 0 still adds "?status=0", while
    // no status leaves the path without a filter.
    if (status)
        path += u"?status="_s + QString::number(*status);
    auto request = requestData(u"GET"_s, path, std::nullopt, bearer(session));
    // The trade number is how checkoutOrder() and cancelOrder() name an order, so records where it
    // is absent or empty are dropped.
    co_return listOf<GatewayOrder>(co_await std::move(request), "orders",
                                   [](const GatewayOrder& o) { return o.tradeNo && !o.tradeNo->isEmpty(); });
}

QCoro::Task<QList<GatewayInviteRecord>> GatewayClient::inviteRecords(GatewaySession session)
{
    auto request =
        requestData(u"GET"_s, u"/client/invite/records?current=1&pageSize=10"_s, std::nullopt, bearer(session));
    co_return listOf<GatewayInviteRecord>(co_await std::move(request), "records", keepAll);
}

QCoro::Task<GatewayAccount> GatewayClient::generateInviteCode(GatewaySession session)
{
    auto request = requestJson(u"POST"_s, u"/client/invite/code"_s, std::nullopt, bearer(session));
    const Json answer = co_await std::move(request);
    // Reads the payload through requirePayload() instead of the data through requireData(),
    // because the account is built from the invite answer's own form.
    co_return gateway::accountFromInvitePayload(gateway::requirePayload(answer));
}

QCoro::Task<QString> GatewayClient::transferCommission(GatewaySession session, double amount)
{
    // A whole amount goes out as an integer, as the user typed it: 10, not
    // 10.0.
    Json number = amount;
    // The limit lies just under 2^53, about 9.007e15, so a whole amount below it is exact as a
    // double and fits the integer. 10.0 goes out as 10, while 10.5 stays a double; infinities and
    // NaN fail the first test and never reach the cast.
    if (std::isfinite(amount) && amount == std::trunc(amount) && std::fabs(amount) < 9.0e15)
        number = static_cast<qint64>(amount);
    return requestMessage(u"POST"_s, u"/client/invite/transfer"_s, Json{{"amount", number}}, bearer(session),
                          u"划转成功"_s);
}

QCoro::Task<Json> GatewayClient::updateCheck(QString version)
{
    // Encoding matters for versions with build data: in "1.2.0+5" the plus becomes %2B, since a
    // bare one would be read as a space in a query.
    const QString path = u"/client/update/check?platform=windows&version="_s + gateway::formEncodeQueryValue(version);
    return requestData(u"GET"_s, path, std::nullopt, {});
}

QCoro::Task<GatewayConfigDownload> GatewayClient::downloadConfig(GatewaySession session)
{
    const QString path = u"/client/config/mihomo?ua="_s + gateway::encodeUriComponent(userAgent_);
    HeaderList headers = bearer(session);
    headers.append(std::pair<QByteArray, QByteArray>("Accept", "application/x-yaml,text/plain,*/*"));
    // The bytes type keeps the body raw, so the configuration isn't decoded as JSON or text. The
    // path is copied into the call, not moved, because the exception below still names it.
    auto request = signedRequest(u"GET"_s, path, std::move(headers), std::nullopt, GatewayResponseType::bytes);
    const GatewayAnswer answer = co_await std::move(request);
    // Only 200 counts as a configuration; other success codes and redirects throw as well.
    if (answer.statusCode != 200)
        throw gateway::gatewayException(answer, path);
    const auto* bytes = std::get_if<QByteArray>(&answer.body);
    if (!bytes)
        throw GatewayException(u"Gateway config response is empty"_s);
    co_return GatewayConfigDownload{*bytes, SubscriptionInfo::formHString(answer.header("subscription-userinfo"))};
}

} // namespace tovra
