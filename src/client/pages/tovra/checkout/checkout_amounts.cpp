/*
 * Works out what a checkout costs and how its payment methods are listed, from service data that
 * may be missing or not a usable number. The price is cleaned first, the discount is taken from
 * the cleaned price, and the payable sum is what remains.
 */
#include "pages/tovra/checkout/checkout_amounts.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace tovra::pages::checkout {

namespace {
// A number the service sent that can be counted with: finite and above 0.
double positiveOrZero(double value) { return std::isfinite(value) && value > 0 ? value : 0; }
} // namespace

double couponDiscountAmount(double price, const std::optional<GatewayCoupon>& coupon)
{
    // Written as "not above 0" so that NaN is refused as well.
    if (!coupon || !coupon->value || !(*coupon->value > 0))
        return 0;
    const double value = *coupon->value;
    double discount = 0;
    if (coupon->type == 1)
        discount = value;
    else if (coupon->type == 2)
        discount = price * value / 100;
    else
        return 0;
    // Catches a NaN product too, such as a price of 0 times an infinite percentage.
    if (!(discount > 0))
        return 0;
    return discount > price ? price : discount;
}

CheckoutAmounts checkoutAmounts(const account::PlanPeriod& period, const std::optional<GatewayCoupon>& coupon)
{
    CheckoutAmounts amounts;
    amounts.full = positiveOrZero(period.price);
    // Needs the cleaned price, as std::clamp requires an upper bound not below 0. With 1990 cents
    // and 20 percent off, the discount is 398 and the payable sum 1592.
    amounts.discount = std::clamp(couponDiscountAmount(amounts.full, coupon), 0.0, amounts.full);
    amounts.payable = std::clamp(amounts.full - amounts.discount, 0.0, amounts.full);
    return amounts;
}

QString paymentIcon(const std::optional<QString>& payment)
{
    const QString code = payment.value_or(QString()).toLower();
    if (code.contains(u"alipay"_s))
        return u"account_balance_wallet"_s;
    if (code.contains(u"wechat"_s) || code.contains(u"wx"_s))
        return u"chat_bubble"_s;
    if (code.contains(u"stripe"_s) || code.contains(u"card"_s))
        return u"credit_card"_s;
    return u"payments"_s;
}

// With no selected id, no method is marked.
QVariantList paymentMethodChoices(const QList<GatewayPaymentMethod>& methods, const std::optional<QString>& selectedId)
{
    QVariantList out;
    for (const GatewayPaymentMethod& m : methods)
        out.append(
            QVariantMap{{u"name"_s, m.name}, {u"icon"_s, paymentIcon(m.payment)}, {u"selected"_s, selectedId == m.id}});
    return out;
}

} // namespace tovra::pages::checkout
