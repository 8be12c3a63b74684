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

#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tovra::pages {

class StoreData : public shell::ShellStoreData {
    Q_OBJECT
    QML_ELEMENT
    // The state this data belongs to; set once.
    Q_PROPERTY(tovra::shell::TovraShellState* shellState READ shellState WRITE setShellState NOTIFY shellStateChanged)
    Q_PROPERTY(QVariantList plans READ plans NOTIFY plansChanged)
    Q_PROPERTY(bool plansLoading READ plansLoading NOTIFY plansLoadingChanged)
    Q_PROPERTY(bool orderBusy READ orderBusy NOTIFY orderBusyChanged)

public:
    explicit StoreData(QObject* parent = nullptr);

    shell::TovraShellState* shellState() const { return state_; }
    void setShellState(shell::TovraShellState* state);

    const QList<GatewayPlan>& planList() const override { return plans_; }
    void setPlanList(QList<GatewayPlan> plans) override;
    bool plansLoading() const override { return plansLoading_; }
    void setPlansLoading(bool loading) override;
    bool orderBusy() const override { return orderBusy_; }
    void setOrderBusy(bool busy) override;
    QVariantList plans() const { return shownPlans_; }

Q_SIGNALS:
    void shellStateChanged();

private:
    QPointer<shell::TovraShellState> state_;
    QList<GatewayPlan> plans_;
    QVariantList shownPlans_;
    bool plansLoading_ = false;
    bool orderBusy_ = false;
};

} // namespace tovra::pages
