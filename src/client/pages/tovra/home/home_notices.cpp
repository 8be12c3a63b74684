/*
 * Copies one set of computed facts into the notice properties, each with its own change signal.
 * Most values come straight from HomeFacts; the no-plan texts, the percentage, the price label and
 * the slot count are worked out here by the helper functions. Nothing is carried over from the
 * previous call except the old values used for comparison.
 */
#include "pages/tovra/home/home_notices.h"

#include "pages/tovra/account/assign_and_notify.h"

namespace tovra::pages::home {

using account::assignAndNotify;

void HomeNotices::take(const HomeFacts& facts, const std::optional<GatewayAccount>& account, qint64 now)
{
    account::assignAndNotify(this, banned_, facts.banned, &HomeNotices::bannedChanged);
    account::assignAndNotify(this, planExpiring_, facts.planExpiring, &HomeNotices::planExpiringChanged);
    // An unknown number of days becomes -1, which is also the field's initial value.
    account::assignAndNotify(this, daysLeft_, int(facts.daysLeft.value_or(-1)), &HomeNotices::daysLeftChanged);
    account::assignAndNotify(this, showLoadingNotice_, facts.showLoadingNotice, &HomeNotices::showLoadingNoticeChanged);
    account::assignAndNotify(this, showNoPlanNotice_, facts.showNoPlanNotice, &HomeNotices::showNoPlanNoticeChanged);
    // State and texts travel in one struct because they share the noPlanChanged signal. They are
    // filled in even while the notice is hidden. The home:: prefix is needed, since the member
    // noPlanState() hides the free function of that name; the same holds for usagePercent below.
    account::assignAndNotify(this, noPlan_,
                             NoPlan{noPlanStateName(home::noPlanState(account, now)), noPlanTexts(account, now)},
                             &HomeNotices::noPlanChanged);
    account::assignAndNotify(this, showResetNotice_, facts.showResetNotice, &HomeNotices::showResetNoticeChanged);
    account::assignAndNotify(this, usageRatio_, facts.usageRatio, &HomeNotices::usageRatioChanged);
    account::assignAndNotify(this, usagePercent_, home::usagePercent(facts.usageRatio),
                             &HomeNotices::usagePercentChanged);
    // The plan is checked before its price is read, as there may be no current plan.
    account::assignAndNotify(this, hasResetPrice_, facts.currentPlan && facts.currentPlan->resetPrice.has_value(),
                             &HomeNotices::hasResetPriceChanged);
    account::assignAndNotify(this, resetPriceText_, resetPriceLabel(facts.currentPlan),
                             &HomeNotices::resetPriceTextChanged);
    account::assignAndNotify(this, canStartNewPeriod_, facts.canStartNewPeriod, &HomeNotices::canStartNewPeriodChanged);
    account::assignAndNotify(this, showCheckInArea_, facts.showCheckInArea, &HomeNotices::showCheckInAreaChanged);
    account::assignAndNotify(this, canCheckIn_, facts.canCheckIn, &HomeNotices::canCheckInChanged);
    account::assignAndNotify(this, noticeCount_, homeNoticeCount(facts), &HomeNotices::noticeCountChanged);
}

} // namespace tovra::pages::home
