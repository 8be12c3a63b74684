#pragma once
// The store's data for the run: the plans, whether they are loading, and
// whether a purchase runs. One per shell state, made by the view beside it
// and registered with it, so that the state's flows and the purchase flow
// fill it while the store page comes and goes:
//
//   StoreData { id: store; shellState: theState }
//   TovraStorePage { plans: store.plans; busy: store.orderBusy }
//
// The plans are kept as records and, for QML, as maps built once per change.
#include "pages/tovra/account/page_data.h"
#include "pages/tovra/account/tovra_shell_state.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tovra::pages::store {

class StoreData : public account::ShellStoreData {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList plans READ plans NOTIFY plansChanged)
    Q_PROPERTY(bool plansLoading READ plansLoading NOTIFY plansLoadingChanged)
    Q_PROPERTY(bool orderBusy READ orderBusy NOTIFY orderBusyChanged)

public:
    explicit StoreData(QObject* parent = nullptr);

    const QList<GatewayPlan>& planList() const override { return plans_; }
    void setPlanList(QList<GatewayPlan> plans) override;
    bool plansLoading() const override { return plansLoading_; }
    void setPlansLoading(bool loading) override;
    bool orderBusy() const override { return orderBusy_; }
    void setOrderBusy(bool busy) override;
    QVariantList plans() const { return shownPlans_; }

protected:
    void registerWith(account::TovraShellState& state) override;

private:
    QList<GatewayPlan> plans_;
    QVariantList shownPlans_;
    bool plansLoading_ = false;
    bool orderBusy_ = false;
};

} // namespace tovra::pages::store
