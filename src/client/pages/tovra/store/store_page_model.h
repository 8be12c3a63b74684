#pragma once
// The store page's backend for QML: the type `StorePageModel`, one per page.
// It turns the plan list the frame hands the page into the cards shown and
// finds the plan a card's buy button stands for:
//
//   StorePageModel { id: model; plans: page.plans }
//   Repeater { model: model.cards; PlanPanel { card: modelData; onBuy: page.buy(model.plan(index)) } }
//
// It keeps nothing beyond the list it was given.
#include <QObject>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tovra::pages::store {

class StorePageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The plans as the shell state publishes them (records as maps).
    Q_PROPERTY(QVariantList plans READ plans WRITE setPlans NOTIFY plansChanged)
    // One card per plan that reads as a plan, in the list's order (see
    // store_plan_card.h for the fields).
    Q_PROPERTY(QVariantList cards READ cards NOTIFY plansChanged)
    Q_PROPERTY(int count READ count NOTIFY plansChanged)

public:
    explicit StorePageModel(QObject* parent = nullptr);

    QVariantList plans() const { return plans_; }
    void setPlans(const QVariantList& plans);
    QVariantList cards() const { return cards_; }
    int count() const { return int(cards_.size()); }

    // The plan of the card at `index` as it was given; null for an index out
    // of range.
    Q_INVOKABLE QVariant plan(int index) const;

Q_SIGNALS:
    void plansChanged();

private:
    QVariantList plans_;
    QVariantList cards_;
    // The entry of plans_ behind each card.
    QList<qsizetype> sources_;
};

} // namespace tovra::pages::store
