/*
 * Turns a plan as QML holds it into a record, and the record into the values one card shows.
 * planFromVariant decides what counts as a plan, storePlanCard computes the card with the account
 * helpers, and toVariantMap flattens it for QML. The functions share no state.
 */
#include "pages/tovra/store/store_plan_card.h"

#include "pages/tovra/account/plan_helpers.h"
#include "pages/tovra/account/shown_plan.h"

#include "common/record.h"
#include "pages/tovra/brand/tovra_money.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace tovra::pages::store {

StorePlanCard storePlanCard(const GatewayPlan& plan, qsizetype position)
{
    StorePlanCard card;
    // The position keeps keys distinct when an id repeats: two plans "7" at 0 and 1 give
    // "plan-7-0" and "plan-7-1".
    card.key = u"plan-"_s + plan.id + u'-' + QString::number(position);
    card.name = plan.name;
    if (plan.transferEnable)
        card.traffic = account::planTraffic(*plan.transferEnable);
    const QList<account::PlanPeriod> periods = account::planPeriods(plan);
    const std::optional<account::PlanPeriod> lowest = account::lowestPeriod(periods);
    card.price = lowest ? brand::tovraMoneyFromCents(lowest->price) : u"--"_s;
    card.buyable = !periods.isEmpty();
    const QStringList features = account::planFeatures(plan);
    card.features = shownFeatures(features, storeCardFeatureCount);
    // Seven features give 2 more; three give 0, not -2.
    card.moreFeatures = std::max<qsizetype>(0, features.size() - storeCardFeatureCount);
    return card;
}

QStringList shownFeatures(const QStringList& features, qsizetype count)
{
    QStringList out;
    for (const QString& feature : features.mid(0, count)) {
        if (feature.size() <= shownFeatureLength) {
            out.append(feature);
            continue;
        }
        // Never between the two halves of a surrogate pair.
        qsizetype cut = shownFeatureLength - 1;
        // A longer text keeps 239 units plus the ellipsis, 240 in all; when the last kept unit is
        // a high surrogate, one fewer.
        if (feature.at(cut - 1).isHighSurrogate())
            --cut;
        out.append(feature.left(cut) + u'…');
    }
    return out;
}

QVariantMap toVariantMap(const StorePlanCard& card)
{
    return {
        {u"key"_s, card.key},
        {u"name"_s, card.name},
        {u"traffic"_s, card.traffic ? QVariant(*card.traffic) : QVariant()},
        {u"price"_s, card.price},
        {u"features"_s, card.features},
        {u"moreFeatures"_s, card.moreFeatures},
        {u"buyable"_s, card.buyable},
    };
}

std::optional<GatewayPlan> planFromVariant(const QVariant& value)
{
    // A ShownPlan without an id is refused here and not tried again as a map.
    if (std::optional<GatewayPlan> shown = account::ShownPlan::of(value))
        return shown->id.isEmpty() ? std::nullopt : shown;
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    // Going through JSON text lets the record's own reader judge the map; what it throws becomes
    // no plan.
    const QByteArray text = QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact);
    try {
        GatewayPlan plan = fromJsonText<GatewayPlan>(text);
        if (plan.id.isEmpty())
            return std::nullopt;
        return plan;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace tovra::pages::store
