/*
 * Turns refused gateway answers into GatewayException values and tells which refusals call for
 * another send. gatewayException joins the text from errorMessage with the answer's own code or,
 * failing that, one inferred from status and path; the is...Response checks read the status
 * together with the text. JSON lookups pass around pointers into the answer that turn null when a
 * member is missing, so they can be chained without tests in between. Those pointers are valid
 * only while the answer lives and its body is unchanged.
 */
#include "gateway/gateway_answer.h"

#include "network/request.h"

using namespace Qt::StringLiterals;

namespace tovra {

std::optional<QString> GatewayAnswer::header(QByteArrayView name) const { return findHeader(headers, name); }

const Json* GatewayAnswer::jsonObject() const
{
    const Json* json = std::get_if<Json>(&body);
    return json && json->is_object() ? json : nullptr;
}

namespace gateway {

namespace {

// obj[key] when obj is an object holding it; null otherwise.
const Json* member(const Json* obj, const char* key)
{
    if (!obj || !obj->is_object())
        return nullptr;
    const auto it = obj->find(key);
    return it == obj->end() ? nullptr : &*it;
}

// An "error" of any other type counts as absent: the body {"error": "x"} gives no message or code
// of its own.
const Json* errorObject(const GatewayAnswer& answer)
{
    const Json* error = member(answer.jsonObject(), "error");
    return error && error->is_object() ? error : nullptr;
}

// JSON null counts as absent, so callers move on to their next source; an empty string counts as
// present and is returned.
std::optional<QString> nonNullText(const Json* value)
{
    if (!value || value->is_null())
        return std::nullopt;
    return jsonText(*value);
}

QString failedWithStatus(std::optional<int> status, const QString& none)
{
    return u"Gateway request failed ("_s + (status ? QString::number(*status) : none) + u')';
}

} // namespace

QString jsonText(const Json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // The replace handler puts U+FFFD in place of invalid UTF-8; the default strict handler would
    // throw here, in the middle of building an error.
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

const Json* jsonMember(const Json& object, const char* key) { return member(&object, key); }

QString pathWithoutQuery(const QString& path)
{
    const qsizetype q = path.indexOf(u'?');
    return q < 0 ? path : path.left(q);
}

bool isFailoverStatus(std::optional<int> status)
{
    if (!status)
        return true;
    const int s = *status;
    return s == 408 || s == 502 || s == 503 || s == 504 || (s >= 520 && s <= 527);
}

QString sanitizeErrorMessage(const QString& raw, std::optional<int> status)
{
    const QString text = raw.trimmed();
    const QString lower = text.toLower();
    // One marker replaces the whole text, so an HTML page with status 503 becomes "Gateway request
    // failed (503)". Without a status 502 stands in, which leaves the second argument unused.
    for (const auto& marker : {u"<!doctype html"_s, u"<html"_s, u"bad gateway"_s, u"bad_gateway"_s, u"gateway_error"_s})
        if (lower.contains(marker))
            return failedWithStatus(status.value_or(502), QString());
    if (!text.isEmpty())
        return text;
    return failedWithStatus(status, u"-"_s);
}

// A message inside "error" wins over one at the top level. Bytes are read as UTF-8 and sanitized;
// text, a JSON array or no body yields just the status, as in "Gateway request failed (404)", or
// "(-)" without one.
QString errorMessage(const GatewayAnswer& answer)
{
    if (const Json* obj = answer.jsonObject()) {
        if (auto message = nonNullText(member(errorObject(answer), "message")))
            return *message;
        if (auto message = nonNullText(member(obj, "message")))
            return *message;
        return u"Gateway request failed"_s;
    }
    if (const auto* bytes = std::get_if<QByteArray>(&answer.body))
        return sanitizeErrorMessage(QString::fromUtf8(*bytes), answer.statusCode);
    return failedWithStatus(answer.statusCode, u"-"_s);
}

std::optional<QString> inferredGatewayErrorCode(const GatewayAnswer& answer, const QString& path)
{
    const std::optional<int> status = answer.statusCode;
    if (isFailoverStatus(status))
        return u"UPSTREAM_ERROR"_s;
    // A missing status has already returned as a failover status, so the optional holds a value
    // here.
    switch (*status) {
    case 400:
    case 422:
        return u"BAD_REQUEST"_s;
    case 401:
        return pathWithoutQuery(path) == u"/client/auth/login" ? u"INVALID_CREDENTIALS"_s : u"UNAUTHORIZED"_s;
    case 403: {
        // Ban words are looked for in lower case in the message a caller would see, not in the
        // whole body.
        const QString message = errorMessage(answer).toLower();
        for (const auto& word : {u"banned"_s, u"suspended"_s, u"disabled"_s, u"封禁"_s, u"禁用"_s})
            if (message.contains(word))
                return u"BANNED"_s;
        return u"FORBIDDEN"_s;
    }
    case 404:
        return u"NOT_FOUND"_s;
    case 429:
        return u"RATE_LIMITED"_s;
    default:
        return std::nullopt;
    }
}

GatewayException gatewayException(const GatewayAnswer& answer, const QString& path)
{
    // The gateway's own code wins over the inferred one; a 500 without a code stays without one.
    std::optional<QString> code = nonNullText(member(errorObject(answer), "code"));
    if (!code)
        code = inferredGatewayErrorCode(answer, path);
    return GatewayException(errorMessage(answer), answer.statusCode, code);
}

// A GATEWAY_NETWORK exception passes through unchanged. Of another GatewayException just the
// status survives, and a null pointer or any other type gives an exception without status.
GatewayException gatewayTransportException(std::exception_ptr error)
{
    std::optional<int> status;
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const GatewayException& e) {
        if (e.code() == u"GATEWAY_NETWORK")
            return e;
        status = e.statusCode();
    } catch (...) {
    }
    return GatewayException(u"Gateway network unavailable"_s, status, u"GATEWAY_NETWORK"_s);
}

QString responseText(const GatewayAnswer& answer)
{
    if (const Json* obj = answer.jsonObject())
        return jsonText(*obj);
    if (const auto* bytes = std::get_if<QByteArray>(&answer.body))
        return QString::fromUtf8(*bytes);
    if (const auto* text = std::get_if<QString>(&answer.body))
        return *text;
    if (const auto* json = std::get_if<Json>(&answer.body))
        return jsonText(*json);
    return QString();
}

bool isTimeSyncRequiredResponse(const GatewayAnswer& answer)
{
    // An absent status compares unequal to both numbers, so it returns false here.
    if (answer.statusCode != 400 && answer.statusCode != 401)
        return false;
    const Json* error = errorObject(answer);
    if (!error)
        return false;
    if (nonNullText(member(error, "code")).value_or(QString()).toUpper() == u"TIME_SYNC_REQUIRED")
        return true;
    const QString message = nonNullText(member(error, "message")).value_or(QString()).toLower();
    return message.contains(u"request timestamp expired"_s) || message.contains(u"设备时间"_s);
}

bool isReplayNonceResponse(const GatewayAnswer& answer)
{
    if (answer.statusCode != 409)
        return false;
    // The whole body is searched, keys included, so the words count wherever they stand in a JSON
    // answer.
    const QString text = responseText(answer).toLower();
    return text.contains(u"nonce"_s) || text.contains(u"replay"_s) || text.contains(u"signature"_s)
           || text.contains(u"重复请求"_s);
}

bool isUnknownDeviceResponse(const GatewayAnswer& answer)
{
    if (answer.statusCode != 401 && answer.statusCode != 403)
        return false;
    const QString text = responseText(answer).toLower();
    // The two Chinese words are tested apart, so they match in any order and with text between
    // them.
    return text.contains(u"unknown_device"_s) || text.contains(u"unknown device"_s)
           || text.contains(u"device not registered"_s) || (text.contains(u"设备"_s) && text.contains(u"注册"_s));
}

namespace {

bool envelopeOk(const Json& answer)
{
    // Just the boolean true passes; 1 or "true" makes the envelope a failure.
    const Json* ok = member(&answer, "ok");
    return ok && ok->is_boolean() && ok->get<bool>();
}

[[noreturn]] void throwEnvelopeFailure(const Json& answer)
{
    const Json* error = member(&answer, "error");
    if (error && !error->is_object())
        error = nullptr;
    throw GatewayException(nonNullText(member(error, "message")).value_or(u"Gateway error"_s), std::nullopt,
                           nonNullText(member(error, "code")));
}

} // namespace

Json requireData(const Json& answer)
{
    const Json* data = member(&answer, "data");
    // An "ok" envelope whose "data" is missing or not an object fails too, with "Gateway error"
    // unless it carries a message.
    if (envelopeOk(answer) && data && data->is_object())
        return *data;
    throwEnvelopeFailure(answer);
}

Json requirePayload(const Json& answer)
{
    if (!envelopeOk(answer))
        throwEnvelopeFailure(answer);
    const Json* data = member(&answer, "data");
    return data ? *data : Json();
}

} // namespace gateway
} // namespace tovra
