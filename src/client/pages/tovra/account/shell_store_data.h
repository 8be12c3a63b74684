#pragma once
// The store's data for the run: the plans (the home page and the purchase
// flow read them too), whether they are loading, and whether a purchase
// runs. A part of the shell state, filled by the purchase flow while the
// store page comes and goes:
//
//   TovraStorePage { plans: shellState.storeData.plans; busy: shellState.storeData.orderBusy }
//
// The plans are kept as records and, for QML, as maps built once per change.
#include "gateway/gateway_records.h"

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tovra::pages::account {

class ShellStoreData : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QVariantList plans READ plans NOTIFY plansChanged)
    Q_PROPERTY(bool plansLoading READ plansLoading NOTIFY plansLoadingChanged)
    Q_PROPERTY(bool orderBusy READ orderBusy NOTIFY orderBusyChanged)

public:
    using QObject::QObject;

    const QList<GatewayPlan>& planList() const { return plans_; }
    void setPlanList(QList<GatewayPlan> plans);
    bool plansLoading() const { return plansLoading_; }
    void setPlansLoading(bool loading);
    bool orderBusy() const { return orderBusy_; }
    void setOrderBusy(bool busy);
    QVariantList plans() const { return shownPlans_; }

Q_SIGNALS:
    void plansChanged();
    void plansLoadingChanged();
    void orderBusyChanged();

private:
    QList<GatewayPlan> plans_;
    QVariantList shownPlans_;
    bool plansLoading_ = false;
    bool orderBusy_ = false;
};

} // namespace tovra::pages::account
