#pragma once
// What the home page's notices say: the share of the period's traffic used,
// the reset pack's price, and which of the three no-plan states the account
// is in. Pure functions; "now" in whole epoch seconds.
#include "gateway/gateway_records.h"

#include <QString>

#include <optional>

namespace tovra::pages::home {

// The ratio as a whole percentage, 0 to 100 (a ratio that is not a number
// counts as 0).
int usagePercent(double usageRatio);

// The reset pack's price label ("¥12.5"); empty without a price.
QString resetPriceLabel(const std::optional<GatewayPlan>& plan);

enum class NoPlanState { expired, unavailable, notBought };
NoPlanState noPlanState(const std::optional<GatewayAccount>& account, qint64 now);
// "expired", "unavailable" or "notBought", for QML.
QString noPlanStateName(NoPlanState state);

// The no-plan notice's title and text (fixed Simplified Chinese).
struct NoPlanTexts {
    QString title;
    QString message;
    QString action;
    bool operator==(const NoPlanTexts&) const = default;
};
NoPlanTexts noPlanTexts(const std::optional<GatewayAccount>& account, qint64 now);

} // namespace tovra::pages::home
