/*
 * Setting the plan list rebuilds the cards and, beside them, the index of the entry behind each
 * card; plan() follows that index back to the entry as given.
 */
#include "pages/tovra/store/store_page_model.h"

#include "pages/tovra/store/store_plan_card.h"

namespace tovra::pages::store {

StorePageModel::StorePageModel(QObject* parent) : QObject(parent) {}

void StorePageModel::setPlans(const QVariantList& plans)
{
    QVariantList cards;
    QList<qsizetype> sources;
    for (qsizetype i = 0; i < plans.size(); ++i) {
        const std::optional<GatewayPlan> plan = planFromVariant(plans[i]);
        if (!plan)
            continue;
        // The position counts cards, not entries: if entry 1 of three is skipped, entry 2 becomes
        // card 1.
        cards.append(toVariantMap(storePlanCard(*plan, cards.size())));
        sources.append(i);
    }
    plans_ = plans;
    cards_ = std::move(cards);
    sources_ = std::move(sources);
    Q_EMIT plansChanged();
}

QVariant StorePageModel::plan(int index) const
{
    if (index < 0 || index >= sources_.size())
        return {};
    return plans_[sources_[index]];
}

} // namespace tovra::pages::store
