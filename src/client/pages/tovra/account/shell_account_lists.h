#pragma once
// The account page's data for the run: the orders, the traffic records and
// the invite (commission) records, the flags of their loads, and whether an
// invite code is being generated or commission moved. A part of the shell
// state; its account actions fill it while the page comes and goes, and the
// page's model reads it.
#include "gateway/gateway_records.h"

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tovra::pages::account {

class ShellAccountLists : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool ordersLoading READ ordersLoading NOTIFY ordersLoadingChanged)
    Q_PROPERTY(bool trafficLoading READ trafficLoading NOTIFY trafficLoadingChanged)
    Q_PROPERTY(bool inviteBusy READ inviteBusy NOTIFY inviteBusyChanged)
    Q_PROPERTY(bool transferBusy READ transferBusy NOTIFY transferBusyChanged)

public:
    using QObject::QObject;

    const QList<GatewayOrder>& orderList() const { return orders_; }
    void setOrderList(QList<GatewayOrder> orders);
    const QList<GatewayTrafficRecord>& trafficList() const { return traffic_; }
    void setTrafficList(QList<GatewayTrafficRecord> records);
    const QList<GatewayInviteRecord>& inviteList() const { return invites_; }
    void setInviteList(QList<GatewayInviteRecord> records);
    bool ordersLoading() const { return ordersLoading_; }
    void setOrdersLoading(bool loading);
    bool trafficLoading() const { return trafficLoading_; }
    void setTrafficLoading(bool loading);
    bool inviteBusy() const { return inviteBusy_; }
    void setInviteBusy(bool busy);
    bool transferBusy() const { return transferBusy_; }
    void setTransferBusy(bool busy);

Q_SIGNALS:
    void ordersChanged();
    void trafficRecordsChanged();
    void inviteRecordsChanged();
    void ordersLoadingChanged();
    void trafficLoadingChanged();
    void inviteBusyChanged();
    void transferBusyChanged();

private:
    QList<GatewayOrder> orders_;
    QList<GatewayTrafficRecord> traffic_;
    QList<GatewayInviteRecord> invites_;
    bool ordersLoading_ = false;
    bool trafficLoading_ = false;
    bool inviteBusy_ = false;
    bool transferBusy_ = false;
};

} // namespace tovra::pages::account
