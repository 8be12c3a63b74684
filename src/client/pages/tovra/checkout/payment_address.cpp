/*
 * Picks out the address where an order can be paid. The order's own address is tried first, then
 * its checkout data, walked depth first until a string passes. Each string met goes through the
 * same test for an http or https address with a host, so other text is passed over and the search
 * goes on.
 */
#include "pages/tovra/checkout/payment_address.h"

#include <QUrl>

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace tovra::pages::checkout {

namespace {

std::optional<QString> paymentUrlAt(const Json& payload, int depth)
{
    // The payload itself is depth 0, so values at depth 32 are still read and those at 33 are not.
    // The bound keeps a deeply nested answer from exhausting the stack.
    if (depth > maxPaymentPayloadDepth)
        return std::nullopt;
    if (payload.is_string())
        return normalizePaymentUrl(QString::fromStdString(payload.get<std::string>()));
    if (payload.is_object()) {
        static const char* const keys[] = {"paymentUrl",  "payment_url",  "payUrl",      "pay_url",
                                           "checkoutUrl", "checkout_url", "redirectUrl", "redirect_url",
                                           "url",         "link",         "href"};
        // A known key without a usable address does not end the search: if payUrl holds the number
        // 5 and url a good address, the one under url is returned.
        for (const char* key : keys)
            if (const auto it = payload.find(key); it != payload.end())
                if (auto found = paymentUrlAt(*it, depth + 1))
                    return found;
        // The other values only: searching a known key's value twice would
        // double the work at every level of a nested answer.
        for (const auto& [key, value] : payload.items()) {
            const bool known = std::any_of(std::begin(keys), std::end(keys), [&](const char* k) { return key == k; });
            if (!known)
                if (auto found = paymentUrlAt(value, depth + 1))
                    return found;
        }
        return std::nullopt;
    }
    if (payload.is_array())
        for (const Json& item : payload)
            if (auto found = paymentUrlAt(item, depth + 1))
                return found;
    return std::nullopt;
}

} // namespace

std::optional<QString> normalizePaymentUrl(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // A bare host and path has no scheme and is refused below.
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> paymentUrlFromPayload(const Json& payload) { return paymentUrlAt(payload, 0); }

std::optional<QString> paymentUrlFromOrder(const GatewayOrder& order)
{
    if (auto url = normalizePaymentUrl(order.paymentUrl))
        return url;
    return paymentUrlFromPayload(order.checkoutData);
}

} // namespace tovra::pages::checkout
