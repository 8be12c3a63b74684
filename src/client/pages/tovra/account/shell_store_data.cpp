/*
 * Stores the purchase flow's results and signals QML only when a value differs from the one held.
 */
#include "pages/tovra/account/shell_store_data.h"

#include "pages/tovra/account/assign_and_notify.h"
#include "pages/tovra/account/shown_plan.h"

namespace tovra::pages::account {

void ShellStoreData::setPlanList(QList<GatewayPlan> plans)
{
    // An equal list returns early, so views bound to the plans are not rebuilt after a reload that
    // brought nothing new.
    if (plans == plans_)
        return;
    QVariantList shown;
    shown.reserve(plans.size());
    for (const GatewayPlan& plan : plans)
        shown.append(QVariant::fromValue(ShownPlan(plan)));
    // Both forms are replaced before the signal, so a slot reading either one sees the same plans.
    plans_ = std::move(plans);
    shownPlans_ = std::move(shown);
    Q_EMIT plansChanged();
}

void ShellStoreData::setPlansLoading(bool loading)
{
    assignAndNotify(this, plansLoading_, loading, &ShellStoreData::plansLoadingChanged);
}

void ShellStoreData::setOrderBusy(bool busy)
{
    assignAndNotify(this, orderBusy_, busy, &ShellStoreData::orderBusyChanged);
}

} // namespace tovra::pages::account
