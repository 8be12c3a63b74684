/*
 * Holds the store's plans and its two flags for the page.
 */
#include "pages/tovra/store/store_data.h"

#include "views/record_variant.h"

namespace tovra::pages::store {

StoreData::StoreData(QObject* parent) : account::ShellStoreData(parent) {}

void StoreData::registerWith(account::TovraShellState& state) { state.setStoreData(this); }

void StoreData::setPlanList(QList<GatewayPlan> plans)
{
    // An equal list in the same order ends here, with no signal and no new maps.
    if (plans == plans_)
        return;
    QVariantList shown;
    shown.reserve(plans.size());
    for (const GatewayPlan& plan : plans)
        shown.append(toVariantMap(plan));
    // Both forms are replaced before the signal, as a handler may read either one and must find
    // the same plans.
    plans_ = std::move(plans);
    shownPlans_ = std::move(shown);
    Q_EMIT plansChanged();
}

void StoreData::setPlansLoading(bool loading)
{
    account::assignAndNotify(this, plansLoading_, loading, &StoreData::plansLoadingChanged);
}

void StoreData::setOrderBusy(bool busy)
{
    account::assignAndNotify(this, orderBusy_, busy, &StoreData::orderBusyChanged);
}

} // namespace tovra::pages::store
