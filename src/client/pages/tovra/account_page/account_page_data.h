#pragma once
// The account page's data for the run: the orders, the traffic records and
// the invite (commission) records, the flags of their loads, and whether an
// invite code is being generated or commission moved. One per shell state,
// made by the view beside it and registered with it; the state's account
// actions fill it while the page comes and goes, and the page's model reads
// it through the state:
//
//   AccountPageData { shellState: theState }
#include "pages/tovra/account/page_data.h"
#include "pages/tovra/account/tovra_shell_state.h"

#include <QtQml/qqmlregistration.h>

namespace tovra::pages::account_page {

class AccountPageData : public account::ShellAccountLists {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool ordersLoading READ ordersLoading NOTIFY ordersLoadingChanged)
    Q_PROPERTY(bool trafficLoading READ trafficLoading NOTIFY trafficLoadingChanged)
    Q_PROPERTY(bool inviteBusy READ inviteBusy NOTIFY inviteBusyChanged)
    Q_PROPERTY(bool transferBusy READ transferBusy NOTIFY transferBusyChanged)

public:
    explicit AccountPageData(QObject* parent = nullptr);

    const QList<GatewayOrder>& orderList() const override { return orders_; }
    void setOrderList(QList<GatewayOrder> orders) override;
    const QList<GatewayTrafficRecord>& trafficList() const override { return traffic_; }
    void setTrafficList(QList<GatewayTrafficRecord> records) override;
    const QList<GatewayInviteRecord>& inviteList() const override { return invites_; }
    void setInviteList(QList<GatewayInviteRecord> records) override;
    bool ordersLoading() const override { return ordersLoading_; }
    void setOrdersLoading(bool loading) override;
    bool trafficLoading() const override { return trafficLoading_; }
    void setTrafficLoading(bool loading) override;
    bool inviteBusy() const override { return inviteBusy_; }
    void setInviteBusy(bool busy) override;
    bool transferBusy() const override { return transferBusy_; }
    void setTransferBusy(bool busy) override;

protected:
    void registerWith(account::TovraShellState& state) override;

private:
    QList<GatewayOrder> orders_;
    QList<GatewayTrafficRecord> traffic_;
    QList<GatewayInviteRecord> invites_;
    bool ordersLoading_ = false;
    bool trafficLoading_ = false;
    bool inviteBusy_ = false;
    bool transferBusy_ = false;
};

} // namespace tovra::pages::account_page
