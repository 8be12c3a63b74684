#pragma once
// The sums and choices of the checkout page: the coupon's discount, what is
// left to pay, the icon of a payment channel, and what the page hands back to
// the order flow. Pure functions. Prices and coupon values come from the
// service and may be anything: every amount here stays between 0 and the
// price.
#include "pages/tovra/account/plan_helpers.h"

#include "gateway/gateway_records.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

namespace tovra::pages::checkout {

// The discount a confirmed coupon gives on `price` (cents): type 1 takes its
// value off in cents, type 2 takes value percent off; any other type, no
// value, or a value of 0 or less gives none. Never below 0, never above the
// price.
double couponDiscountAmount(double price, const std::optional<GatewayCoupon>& coupon);

struct CheckoutAmounts {
    double full = 0;
    double discount = 0;
    double payable = 0;

    bool operator==(const CheckoutAmounts&) const = default;
};

// The period's price, the coupon's discount on it and the rest, the rest kept
// between 0 and the price. A price that is not a finite number above 0 counts
// as 0: there is nothing to take a discount from.
CheckoutAmounts checkoutAmounts(const account::PlanPeriod& period, const std::optional<GatewayCoupon>& coupon);

// The "Material Icons" glyph for a payment channel, by its code lower-cased:
// "alipay" a wallet, "wechat" or "wx" a chat bubble, "stripe" or "card" a
// credit card (tested in that order), else the generic payments glyph.
QString paymentIcon(const std::optional<QString>& payment);

// The methods as the views list them: [{name, icon, selected}] in the
// service's order, the one with `selectedId` selected.
QVariantList paymentMethodChoices(const QList<GatewayPaymentMethod>& methods, const std::optional<QString>& selectedId);

// The checkout's bottom bar stacks its amounts above a full-width button when
// it has less than this width.
inline constexpr double checkoutBarRowWidth = 460;
inline bool checkoutBarStacks(double width) { return width < checkoutBarRowWidth; }

// What the user confirmed on the checkout page.
struct CheckoutRequest {
    account::PlanPeriod period;
    std::optional<QString> couponCode;
    std::optional<QString> methodId;

    bool operator==(const CheckoutRequest&) const = default;
};

} // namespace tovra::pages::checkout
