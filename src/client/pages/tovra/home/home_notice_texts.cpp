/*
 * Turns account and plan records into what the notices display. noPlanState picks the state, and
 * both the name for QML and the texts follow from that choice, so they agree when given the same
 * account and time.
 */
#include "pages/tovra/home/home_notice_texts.h"

#include "pages/tovra/brand/tovra_money.h"
#include "pages/tovra/account/plan_helpers.h"
#include "pages/tovra/account/shell_formatters.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tovra::pages::home {

int usagePercent(double usageRatio)
{
    // NaN, and a ratio whose product overflows, must not reach the cast to int. Positive infinity
    // gives 100; NaN and negative infinity give 0.
    if (!std::isfinite(usageRatio * 100))
        return usageRatio > 0 ? 100 : 0;
    // Rounded, then clamped: 0.896 shows as 90 and 1.37 as 100.
    return int(std::clamp(std::round(usageRatio * 100), 0.0, 100.0));
}

QString resetPriceLabel(const std::optional<GatewayPlan>& plan)
{
    // Tests whether a price is present, not its amount, so a price of 0 still goes to the
    // formatter.
    if (!plan || !plan->resetPrice)
        return {};
    return brand::tovraMoneyFromCents(plan->resetPrice);
}

NoPlanState noPlanState(const std::optional<GatewayAccount>& account, qint64 now)
{
    // Expiry is tested before the mere existence of a plan record, so an expired plan that still
    // has its record is reported as expired rather than unavailable.
    if (account::isPlanExpired(account, now))
        return NoPlanState::expired;
    if (account::hasPlanRecord(account))
        return NoPlanState::unavailable;
    return NoPlanState::notBought;
}

QString noPlanStateName(NoPlanState state)
{
    switch (state) {
    case NoPlanState::expired:
        return u"expired"_s;
    case NoPlanState::unavailable:
        return u"unavailable"_s;
    case NoPlanState::notBought:
        break;
    }
    return u"notBought"_s;
}

NoPlanTexts noPlanTexts(const std::optional<GatewayAccount>& account, qint64 now)
{
    switch (noPlanState(account, now)) {
    case NoPlanState::expired:
        return {u"套餐已过期"_s,
                u"您的套餐已于 "_s + account::date(account ? account->expiredAt : std::nullopt)
                    + u" 到期，续费后会自动恢复节点。"_s,
                u"立即续费"_s};
    case NoPlanState::unavailable:
        return {u"套餐暂不可用"_s, u"当前套餐没有可用流量，购买新套餐或续费后才能继续连接。"_s, u"去购买"_s};
    case NoPlanState::notBought:
        break;
    }
    return {u"尚未购买套餐"_s, u"购买套餐后会自动获取节点，并解锁节点选择和连接功能。"_s, u"去购买"_s};
}

} // namespace tovra::pages::home
