#pragma once
// An answer of the gateway as the request pipeline sees it, the envelope
// {"ok", "data"} / {"ok", "error"}, and how a refused answer becomes a
// GatewayException or a reason to send again.
#include "common/json.h"
#include "gateway/gateway_exception.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QString>

#include <exception>
#include <optional>
#include <variant>

namespace tovra {

struct GatewayAnswer {
    // None when the transport gave no status.
    std::optional<int> statusCode;
    QList<QNetworkReply::RawHeaderPair> headers;
    // No body, a JSON value (bodies whose content type names JSON), text, or
    // bytes (requests made for bytes).
    std::variant<std::monostate, Json, QString, QByteArray> body;

    std::optional<QString> header(QByteArrayView name) const;
    // The body as a JSON object; null when it is none.
    const Json* jsonObject() const;
};

namespace gateway {

// The record for a refused answer to the path (query ignored).
GatewayException gatewayException(const GatewayAnswer& answer, const QString& path);
std::optional<QString> inferredGatewayErrorCode(const GatewayAnswer& answer, const QString& path);
QString errorMessage(const GatewayAnswer& answer);
QString sanitizeErrorMessage(const QString& text, std::optional<int> status);
// "Gateway network unavailable" / "GATEWAY_NETWORK" for a transport failure.
GatewayException gatewayTransportException(std::exception_ptr error);
QString responseText(const GatewayAnswer& answer);

bool isTimeSyncRequiredResponse(const GatewayAnswer& answer);
bool isReplayNonceResponse(const GatewayAnswer& answer);
bool isUnknownDeviceResponse(const GatewayAnswer& answer);

// The "data" object of a successful envelope; else a GatewayException without
// status.
Json requireData(const Json& answer);
// The "data" of a successful envelope, of any JSON type (null when absent);
// else the same GatewayException as requireData.
Json requirePayload(const Json& answer);

// The status is absent, 408, 502, 503, 504 or 520-527: another base URL may do.
bool isFailoverStatus(std::optional<int> status);
// The path before any "?".
QString pathWithoutQuery(const QString& path);
// A JSON value as text: texts as they are, other values in their JSON form.
QString jsonText(const Json& value);
// object[key] when the value is an object holding the key; null otherwise.
const Json* jsonMember(const Json& object, const char* key);

} // namespace gateway
} // namespace tovra
