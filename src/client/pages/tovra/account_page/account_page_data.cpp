/*
 * Holds the lists and busy flags that the shell's account actions fill and the account page reads.
 * Each setter hands its member, the new value and a change signal to the shared assignAndNotify.
 * Those signals are inherited from ShellAccountLists, so AccountPageModel, which connects through
 * that base, hears them without knowing this class.
 */
#include "pages/tovra/account_page/account_page_data.h"

namespace tovra::pages::account_page {

using account::assignAndNotify;

AccountPageData::AccountPageData(QObject* parent) : account::ShellAccountLists(parent) {}

// The state is given this object's address, and from then on readers such as AccountPageModel
// reach the lists through state.accountLists().
void AccountPageData::registerWith(account::TovraShellState& state) { state.setAccountLists(this); }

void AccountPageData::setOrderList(QList<GatewayOrder> orders)
{
    account::assignAndNotify(this, orders_, std::move(orders), &AccountPageData::ordersChanged);
}

void AccountPageData::setTrafficList(QList<GatewayTrafficRecord> records)
{
    account::assignAndNotify(this, traffic_, std::move(records), &AccountPageData::trafficRecordsChanged);
}

void AccountPageData::setInviteList(QList<GatewayInviteRecord> records)
{
    account::assignAndNotify(this, invites_, std::move(records), &AccountPageData::inviteRecordsChanged);
}

void AccountPageData::setOrdersLoading(bool loading)
{
    account::assignAndNotify(this, ordersLoading_, loading, &AccountPageData::ordersLoadingChanged);
}

void AccountPageData::setTrafficLoading(bool loading)
{
    account::assignAndNotify(this, trafficLoading_, loading, &AccountPageData::trafficLoadingChanged);
}

void AccountPageData::setInviteBusy(bool busy)
{
    account::assignAndNotify(this, inviteBusy_, busy, &AccountPageData::inviteBusyChanged);
}

void AccountPageData::setTransferBusy(bool busy)
{
    account::assignAndNotify(this, transferBusy_, busy, &AccountPageData::transferBusyChanged);
}

} // namespace tovra::pages::account_page
