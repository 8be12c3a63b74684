#pragma once
// A plan as it crosses QML: the record itself. The store's data lists the
// plans as these; a page passes one on (to its own model, or back to buy it)
// whole, so nothing rebuilds a plan from what QML holds.
#include "gateway/gateway_records.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <optional>

namespace tovra::pages::account {

class ShownPlan {
    Q_GADGET
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)

public:
    ShownPlan() = default;
    explicit ShownPlan(GatewayPlan plan) : plan_(std::move(plan)) {}

    const GatewayPlan& plan() const { return plan_; }
    QString id() const { return plan_.id; }
    QString name() const { return plan_.name; }

    friend bool operator==(const ShownPlan&, const ShownPlan&) = default;

    // The plan `value` holds when it is one of these.
    static std::optional<GatewayPlan> of(const QVariant& value)
    {
        if (value.metaType() != QMetaType::fromType<ShownPlan>())
            return std::nullopt;
        return value.value<ShownPlan>().plan();
    }

private:
    GatewayPlan plan_;
};

} // namespace tovra::pages::account
