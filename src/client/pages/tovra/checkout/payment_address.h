#pragma once
// Where an order is paid: the payment address the service hands out with the
// order or its checkout answer, accepted only as an http or https address.
#include "common/json.h"
#include "gateway/gateway_records.h"

#include <QString>

#include <optional>

namespace tovra::pages::checkout {

// An http or https address with a host, trimmed (not re-encoded); none
// otherwise.
std::optional<QString> normalizePaymentUrl(const std::optional<QString>& text);
// The first payment address in a checkout payload, depth first: the known
// address keys of an object first, then its other values; list items in
// order. Nesting deeper than maxPaymentPayloadDepth is not searched.
std::optional<QString> paymentUrlFromPayload(const Json& payload);
std::optional<QString> paymentUrlFromOrder(const GatewayOrder& order);
inline constexpr int maxPaymentPayloadDepth = 32;

} // namespace tovra::pages::checkout
