#pragma once
// What the payment dialog reads from addresses and errors: whether the page
// the payment provider moved to is its return page, and the texts for a
// browser that could not start or a payment page that failed to load.
#include "pages/tovra/support/support_chat.h"

#include <QString>

#include <optional>

namespace tovra::pages::checkout {

// `text` with its percent escapes decoded as UTF-8; `text` itself when an
// escape is malformed or the bytes are not UTF-8.
QString safeUrlDecode(const QString& text);
// safeUrlDecode, trimmed and lower-cased: the form addresses are compared in.
QString paymentReturnComparable(const QString& text);

// Whether `address`, the page the payment view moved to, is the provider's
// way back to us after paying `paymentUrl` for the order `tradeNo`: it
// carries a return address named in the payment address's query, or it is
// an order or payment-return page (with the order's trade number when the
// order has one). The payment address itself is never a return page.
bool isPaymentReturnUrl(const QString& address, const QString& paymentUrl, const std::optional<QString>& tradeNo);

// The text for a browser that could not be set up, from its error's
// description.
QString windowsPaymentWebViewInitError(const QString& description);
// The text for a payment page that failed to load.
QString paymentLoadErrorText(brand::WebErrorStatus status);

} // namespace tovra::pages::checkout
