#pragma once
// What one plan card of the store shows, computed from the service's plan: its
// traffic badge, its cheapest price, the first benefits, and whether it can be
// bought at all. Plans come from the service and are read as untrusted: a
// plan without prices cannot be bought and shows "--".
#include "gateway/gateway_records.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace tovra::pages::store {

struct StorePlanCard {
    // The card's identity in the list: "plan-" + id + "-" + position.
    QString key;
    QString name;
    // planTraffic of the allowance; none without one (no badge).
    std::optional<QString> traffic;
    // The cheapest period's price as money, "--" when nothing can be bought.
    QString price;
    // The first benefits shown on the card, and how many more there are.
    QStringList features;
    qsizetype moreFeatures = 0;
    // At least one purchasable period.
    bool buyable = false;

    bool operator==(const StorePlanCard&) const = default;
};

// A card shows at most this many benefits.
inline constexpr qsizetype storeCardFeatureCount = 5;

// The first `count` benefits of a plan as shown, each cut to a length a row
// can lay out at once: the service's operators write them, and one benefit of
// a few hundred thousand characters would stall the window while it wraps.
inline constexpr qsizetype shownFeatureLength = 240;
QStringList shownFeatures(const QStringList& features, qsizetype count);

StorePlanCard storePlanCard(const GatewayPlan& plan, qsizetype position);

// The card as QML reads it: key, name, traffic (null for none), price,
// features, moreFeatures, buyable.
QVariantMap toVariantMap(const StorePlanCard& card);

// A plan as QML holds it (the shell state's ShownPlan, or a map of the
// record's own field names) back as the record; none for anything that is
// not such a plan, or one without an id.
std::optional<GatewayPlan> planFromVariant(const QVariant& value);

} // namespace tovra::pages::store
