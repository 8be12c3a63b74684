#pragma once
// Money as the user reads it: "¥" and at most two decimals without trailing
// zeros ("¥19.9", "¥20", "¥0.05"), "--" for no amount. Balances and
// commissions arrive in yuan; prices, order totals, coupon and invitation
// amounts in cents.
#include <QString>

#include <optional>

namespace tovra::pages::brand {

QString tovraMoneyFromYuan(std::optional<double> amount);
QString tovraMoneyFromCents(std::optional<double> amount);

// The amount in yuan with two decimals rounded as ECMAScript's toFixed(2)
// rounds the exact stored double (an exact tie goes up in magnitude, so 0.125
// gives 0.13 where printf gives 0.12), trailing zeros and a bare point
// dropped, "¥" in front.
QString formatYuan(double amount);

} // namespace tovra::pages::brand
