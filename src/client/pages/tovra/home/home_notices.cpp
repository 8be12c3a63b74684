#include "pages/tovra/home/home_notices.h"

#include "pages/tovra/account/page_data.h"
#include "pages/tovra/account/tovra_shell_state.h" // page_data.h reads it

namespace tovra::pages {

using shell::assignAndNotify;

void HomeNotices::take(const HomeFacts& facts, const std::optional<GatewayAccount>& account, qint64 now)
{
    assignAndNotify(this, banned_, facts.banned, &HomeNotices::bannedChanged);
    assignAndNotify(this, planExpiring_, facts.planExpiring, &HomeNotices::planExpiringChanged);
    assignAndNotify(this, daysLeft_, int(facts.daysLeft.value_or(-1)), &HomeNotices::daysLeftChanged);
    assignAndNotify(this, showLoadingNotice_, facts.showLoadingNotice, &HomeNotices::showLoadingNoticeChanged);
    assignAndNotify(this, showNoPlanNotice_, facts.showNoPlanNotice, &HomeNotices::showNoPlanNoticeChanged);
    assignAndNotify(this, noPlan_, NoPlan{noPlanStateName(pages::noPlanState(account, now)), noPlanTexts(account, now)},
                    &HomeNotices::noPlanChanged);
    assignAndNotify(this, showResetNotice_, facts.showResetNotice, &HomeNotices::showResetNoticeChanged);
    assignAndNotify(this, usageRatio_, facts.usageRatio, &HomeNotices::usageRatioChanged);
    assignAndNotify(this, usagePercent_, pages::usagePercent(facts.usageRatio), &HomeNotices::usagePercentChanged);
    assignAndNotify(this, hasResetPrice_, facts.currentPlan && facts.currentPlan->resetPrice.has_value(),
                    &HomeNotices::hasResetPriceChanged);
    assignAndNotify(this, resetPriceText_, resetPriceLabel(facts.currentPlan), &HomeNotices::resetPriceTextChanged);
    assignAndNotify(this, canStartNewPeriod_, facts.canStartNewPeriod, &HomeNotices::canStartNewPeriodChanged);
    assignAndNotify(this, showCheckInArea_, facts.showCheckInArea, &HomeNotices::showCheckInAreaChanged);
    assignAndNotify(this, canCheckIn_, facts.canCheckIn, &HomeNotices::canCheckInChanged);
    assignAndNotify(this, noticeCount_, homeNoticeCount(facts), &HomeNotices::noticeCountChanged);
}

} // namespace tovra::pages
