/*
 * Setters for the account page's lists and flags. Each passes its field, the new value and that
 * field's change signal to assignAndNotify, so storing and signalling go through one place. The
 * lists are taken by value and moved into that call. Nothing here ties a list to its loading flag:
 * a caller that raises the flag must also lower it, on failure too.
 */
#include "pages/tovra/account/shell_account_lists.h"

#include "pages/tovra/account/assign_and_notify.h"

namespace tovra::pages::account {

void ShellAccountLists::setOrderList(QList<GatewayOrder> orders)
{
    assignAndNotify(this, orders_, std::move(orders), &ShellAccountLists::ordersChanged);
}

void ShellAccountLists::setTrafficList(QList<GatewayTrafficRecord> records)
{
    assignAndNotify(this, traffic_, std::move(records), &ShellAccountLists::trafficRecordsChanged);
}

void ShellAccountLists::setInviteList(QList<GatewayInviteRecord> records)
{
    assignAndNotify(this, invites_, std::move(records), &ShellAccountLists::inviteRecordsChanged);
}

void ShellAccountLists::setOrdersLoading(bool loading)
{
    assignAndNotify(this, ordersLoading_, loading, &ShellAccountLists::ordersLoadingChanged);
}

void ShellAccountLists::setTrafficLoading(bool loading)
{
    assignAndNotify(this, trafficLoading_, loading, &ShellAccountLists::trafficLoadingChanged);
}

void ShellAccountLists::setInviteBusy(bool busy)
{
    assignAndNotify(this, inviteBusy_, busy, &ShellAccountLists::inviteBusyChanged);
}

void ShellAccountLists::setTransferBusy(bool busy)
{
    assignAndNotify(this, transferBusy_, busy, &ShellAccountLists::transferBusyChanged);
}

} // namespace tovra::pages::account
