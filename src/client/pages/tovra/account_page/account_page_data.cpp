#include "pages/tovra/account_page/account_page_data.h"

namespace tovra::pages {

using shell::assignAndNotify;

AccountPageData::AccountPageData(QObject* parent) : ShellAccountLists(parent) {}

void AccountPageData::registerWith(shell::TovraShellState& state) { state.setAccountLists(this); }

void AccountPageData::setOrderList(QList<GatewayOrder> orders)
{
    assignAndNotify(this, orders_, std::move(orders), &AccountPageData::ordersChanged);
}

void AccountPageData::setTrafficList(QList<GatewayTrafficRecord> records)
{
    assignAndNotify(this, traffic_, std::move(records), &AccountPageData::trafficRecordsChanged);
}

void AccountPageData::setInviteList(QList<GatewayInviteRecord> records)
{
    assignAndNotify(this, invites_, std::move(records), &AccountPageData::inviteRecordsChanged);
}

void AccountPageData::setOrdersLoading(bool loading)
{
    assignAndNotify(this, ordersLoading_, loading, &AccountPageData::ordersLoadingChanged);
}

void AccountPageData::setTrafficLoading(bool loading)
{
    assignAndNotify(this, trafficLoading_, loading, &AccountPageData::trafficLoadingChanged);
}

void AccountPageData::setInviteBusy(bool busy)
{
    assignAndNotify(this, inviteBusy_, busy, &AccountPageData::inviteBusyChanged);
}

void AccountPageData::setTransferBusy(bool busy)
{
    assignAndNotify(this, transferBusy_, busy, &AccountPageData::transferBusyChanged);
}

} // namespace tovra::pages
