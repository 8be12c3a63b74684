// The checkout's sums with coupons the service confirmed, hostile values
// included, and the icon of a payment channel.
#include "pages/tovra/checkout/checkout_amounts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tovra;
using namespace tovra::pages::account;
using namespace tovra::pages::checkout;
using namespace Qt::StringLiterals;

namespace {

// Builds coupons and plan prices as the gateway would report them and compares the computed
// discount and payable amount with fixed figures. A table drives each of the two tests, and
// neither needs a gateway or an event loop because the functions under test take plain values and
// return plain values. The amounts run from ordinary prices to infinities and NaN, and the icon
// table pins the order in which channel codes are matched.
std::optional<GatewayCoupon> coupon(std::optional<qint64> type, std::optional<double> value)
{
    // Type and value stay optional so that a row can leave either out, as an incomplete answer
    // would. The code itself plays no part in the sums.
    GatewayCoupon c;
    c.code = u"SAVE"_s;
    c.type = type;
    c.value = value;
    return c;
}

TEST(CheckoutAmounts, CouponsTakeAmountsOrPercentagesWithinThePrice)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double price;
        std::optional<GatewayCoupon> coupon;
        double discount, payable;
    };
    // Prices are in cents. Type 1 takes the value off as an amount and type 2 as a percentage, so
    // 15 on 3000 gives 3000 * 15 / 100 = 450 and leaves 2550. The discount is capped at the price,
    // and a coupon of another type or without a positive value changes nothing. The infinite
    // percentage of a price of 0 matters because 0 times infinity is NaN, which would fail both
    // comparisons.
    const Case cases[] = {
        {"no coupon", 3000, std::nullopt, 0, 3000},
        {"15 percent", 3000, coupon(2, 15), 450, 2550},
        {"an amount in cents", 3000, coupon(1, 500), 500, 2500},
        {"an amount above the price", 3000, coupon(1, 5000), 3000, 0},
        {"over 100 percent", 3000, coupon(2, 150), 3000, 0},
        {"exactly 100 percent", 3000, coupon(2, 100), 3000, 0},
        {"a fraction of a cent", 999, coupon(2, 10), 99.9, 899.1},
        {"unknown type", 3000, coupon(3, 15), 0, 3000},
        {"no type", 3000, coupon(std::nullopt, 15), 0, 3000},
        {"negative value", 3000, coupon(1, -1), 0, 3000},
        {"zero value", 3000, coupon(2, 0), 0, 3000},
        {"no value", 3000, coupon(1, std::nullopt), 0, 3000},
        {"not a number", 3000, coupon(1, std::nan("")), 0, 3000},
        {"infinite amount", 3000, coupon(1, inf), 3000, 0},
        {"infinite percentage of a free period", 0, coupon(2, inf), 0, 0},
        {"a free period", 0, coupon(1, 500), 0, 0},
        {"a negative price counts as nothing to pay", -500, coupon(1, 100), 0, 0},
        {"a huge price", 1e300, coupon(2, 50), 5e299, 5e299},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CheckoutAmounts a = checkoutAmounts(PlanPeriod{u"month_price"_s, u"月付"_s, c.price}, c.coupon);
        EXPECT_DOUBLE_EQ(a.discount, c.discount);
        EXPECT_DOUBLE_EQ(a.payable, c.payable);
        EXPECT_GE(a.payable, 0);
        // The two parts may not add up to more than the price. The factor leaves room for rounding
        // in rows such as 99.9 + 899.1, while a price of 0 or below gets no slack at all.
        EXPECT_LE(a.discount + a.payable, std::max(0.0, c.price) * (1 + 1e-12));
    }
}

TEST(CheckoutAmounts, PaymentIconsByChannelCode)
{
    struct Case {
        std::optional<QString> code;
        const char* icon;
    };
    // Matching ignores case and finds the channel's name inside a longer code. An unknown, empty
    // or absent code gets the general icon.
    const Case cases[] = {
        {u"alipay"_s, "account_balance_wallet"},
        {u"AliPay_card"_s, "account_balance_wallet"}, // "alipay" is tested first
        {u"WX_native"_s, "chat_bubble"},
        {u"wechat"_s, "chat_bubble"},
        {u"Stripe"_s, "credit_card"},
        {u"bank card"_s, "credit_card"},
        {u"crypto"_s, "payments"},
        {u""_s, "payments"},
        {std::nullopt, "payments"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paymentIcon(c.code), QString::fromLatin1(c.icon)) << c.code.value_or(u"(none)"_s).toStdString();
}

} // namespace
