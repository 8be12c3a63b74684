/*
 * Ties page data to its shell state and lets a set of such objects be read and cleared even when
 * some are absent.
 */
#include "pages/tovra/account/page_data.h"

#include "pages/tovra/account/tovra_shell_state.h"

namespace tovra::pages::account {

void ShellPageData::setShellState(TovraShellState* state)
{
    // The first state given is kept for good; null and later calls change nothing. Listeners are
    // told last, once registerWith has run.
    if (state_ || !state)
        return;
    state_ = state;
    registerWith(*state);
    Q_EMIT shellStateChanged();
}

namespace {
// The list getters return references, so the empty answers must outlive the call.
const QList<GatewayPlan> noPlans;
const QList<GatewayOrder> noOrders;
} // namespace

const QList<GatewayPlan>& ShellPageDataSet::planList() const { return store_ ? store_->planList() : noPlans; }

const QList<GatewayOrder>& ShellPageDataSet::orderList() const
{
    return accountLists_ ? accountLists_->orderList() : noOrders;
}

void ShellPageDataSet::clear()
{
    // Clearing goes through the setters, not around them, and skips an absent object.
    if (store_)
        store_->setPlanList({});
    if (accountLists_) {
        accountLists_->setInviteList({});
        accountLists_->setOrderList({});
        accountLists_->setTrafficList({});
    }
    if (checkIn_) {
        checkIn_->setCheckedInToday(false);
        checkIn_->setCheckInAttempted(false);
    }
}

} // namespace tovra::pages::account
