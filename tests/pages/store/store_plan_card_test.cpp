// The store's plan cards from plans the service sends, hostile ones included,
// and the way back from a plan as QML holds it to the record.
#include "pages/tovra/account/shown_plan.h"
#include "pages/tovra/store/store_plan_card.h"
#include "pages/tovra/store/store_page_model.h"

#include "views/record_variant.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::store;
using namespace Qt::StringLiterals;

namespace {

// Checks how a gateway plan becomes a store card and how a plan held by QML becomes a GatewayPlan
// again. The helpers build the input: a plan starts with just an id and a name, and each test adds
// the fields it is about. The card tests call storePlanCard and shownFeatures directly, the
// conversion tests go through planFromVariant, and the model test joins both by setting variants
// and reading cards and plans back by index.
GatewayPlan plan(const QString& id)
{
    GatewayPlan p;
    p.id = id;
    p.name = u"Pro "_s + id;
    return p;
}

// One benefit per line; the line break is what separates them in the description.
QString features(int count)
{
    QStringList parts;
    for (int i = 1; i <= count; ++i)
        parts << u"benefit %1"_s.arg(i);
    return parts.join(u'\n');
}

TEST(StorePlanCard, ShowsTrafficCheapestPriceAndFirstBenefits)
{
    // Two fields may leave their exact text open. Without traffic, the loop checks only that the
    // card has a traffic text exactly when the plan has an allowance; with an empty price, it
    // checks only the currency sign.
    struct Case {
        const char* name;
        GatewayPlan plan;
        std::optional<QString> traffic;
        QString price;
        qsizetype shownFeatures, moreFeatures;
        bool buyable;
    };
    GatewayPlan noPrices = plan(u"1"_s);
    GatewayPlan freeMonth = plan(u"2"_s);
    // Zero is a price and not a missing one: the lower of 0 and 9900 is 0, and the plan can be
    // bought.
    freeMonth.monthPrice = 0;
    freeMonth.yearPrice = 9900;
    GatewayPlan sevenFeatures = plan(u"3"_s);
    sevenFeatures.description = features(7);
    sevenFeatures.quarterPrice = 2990;
    sevenFeatures.transferEnable = 100;
    GatewayPlan fiveFeatures = plan(u"4"_s);
    fiveFeatures.description = features(5);
    fiveFeatures.transferEnable = 0;
    // The dearer year and the cheaper half year show that the lowest price wins: 6000 hundredths
    // give ¥60.
    fiveFeatures.yearPrice = 12000;
    fiveFeatures.halfYearPrice = 6000;
    GatewayPlan onlyReset = plan(u"5"_s);
    onlyReset.resetPrice = 500;
    GatewayPlan hostile = plan(u"6"_s);
    // Values at the far end of their types must still give some text, and list entries that hold
    // no feature text must add no benefits.
    hostile.monthPrice = 1e300;
    hostile.transferEnable = std::numeric_limits<qint64>::max();
    hostile.description = u"[1, \"x\", {\"feature\": null}]"_s;
    const Case cases[] = {
        {"no prices: nothing to buy", noPrices, std::nullopt, u"--"_s, 0, 0, false},
        {"a price of 0 is the cheapest", freeMonth, std::nullopt, u"¥0"_s, 0, 0, true},
        {"seven benefits: five and two more", sevenFeatures, u"100 GB"_s, u"¥29.9"_s, 5, 2, true},
        {"exactly five: none more; traffic 0 shows --", fiveFeatures, u"--"_s, u"¥60"_s, 5, 0, true},
        {"the reset pack alone is not for sale", onlyReset, std::nullopt, u"--"_s, 0, 0, false},
        {"huge values and a list without features", hostile, std::nullopt, {}, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StorePlanCard card = storePlanCard(c.plan, 3);
        // The key joins the id and the index passed in, so the plan with id 1 gets plan-1-3.
        EXPECT_EQ(card.key, u"plan-"_s + c.plan.id + u"-3"_s);
        EXPECT_EQ(card.name, c.plan.name);
        // This asks whether the optional holds a value, so an allowance of 0 takes the first
        // branch and must have a text.
        if (c.plan.transferEnable) {
            EXPECT_TRUE(card.traffic && !card.traffic->isEmpty());
        } else {
            EXPECT_FALSE(card.traffic);
        }
        if (c.traffic) {
            EXPECT_EQ(card.traffic, c.traffic);
        }
        if (!c.price.isEmpty()) {
            EXPECT_EQ(card.price, c.price);
        } else {
            EXPECT_TRUE(card.price.startsWith(u"¥"_s)) << card.price.toStdString();
        }
        EXPECT_EQ(card.features.size(), c.shownFeatures);
        EXPECT_EQ(card.moreFeatures, c.moreFeatures);
        EXPECT_EQ(card.buyable, c.buyable);
    }
}

TEST(StorePlanCard, AHugeDescriptionShowsFiveBenefits)
{
    GatewayPlan p = plan(u"7"_s);
    p.description = features(100'000);
    p.monthPrice = 100;
    const StorePlanCard card = storePlanCard(p, 0);
    EXPECT_EQ(card.features,
              (QStringList{u"benefit 1"_s, u"benefit 2"_s, u"benefit 3"_s, u"benefit 4"_s, u"benefit 5"_s}));
    // All 100,000 benefits are counted though five are kept: 100,000 - 5 = 99,995.
    EXPECT_EQ(card.moreFeatures, 99'995);
}

TEST(StorePlanCard, ALongBenefitIsCutWhereARowCanLayItOut)
{
    const QString emoji = u"😀"_s;
    struct Case {
        const char* name;
        QString feature;
        QString shown;
    };
    // The limit counts UTF-16 units, as QString does, so an emoji takes two of them.
    const QString fits = u"x"_s.repeated(shownFeatureLength);
    // A text over the limit keeps one unit less than the limit, which leaves room for the
    // ellipsis. In the last case that cut would keep half of the emoji, so the text ends before it
    // and comes out one unit under the limit.
    const Case cases[] = {
        {"fits", fits, fits},
        {"one more", fits + u"y"_s, u"x"_s.repeated(shownFeatureLength - 1) + u"…"_s},
        {"huge", u"z"_s.repeated(300'000), u"z"_s.repeated(shownFeatureLength - 1) + u"…"_s},
        // The cut would fall inside the pair: the whole pair goes.
        {"a pair on the cut", u"x"_s.repeated(shownFeatureLength - 2) + emoji + u"tail"_s,
         u"x"_s.repeated(shownFeatureLength - 2) + u"…"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList shown = shownFeatures({c.feature, u"second"_s}, 1);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0], c.shown);
        EXPECT_LE(shown[0].size(), shownFeatureLength);
    }
}

TEST(StorePlanCard, PlansComeBackFromWhatQmlHolds)
{
    GatewayPlan p = plan(u"42"_s);
    p.description = u"a;b"_s;
    // Ten times 2^40 does not fit in 32 bits, so the round trip also proves the allowance keeps
    // its full width. The price's fraction and the reset price of 0 must survive as well, the
    // latter without turning into a missing value.
    p.transferEnable = 10LL * 1024 * 1024 * 1024 * 1024;
    p.monthPrice = 1990.5;
    p.resetPrice = 0;
    EXPECT_EQ(planFromVariant(toVariantMap(p)), p);

    // A complete map whose only flaw is the empty id, so the refusal rests on the id alone.
    QVariantMap noId = toVariantMap(plan(u""_s));
    for (const QVariant& v : {QVariant(), QVariant(u"plan"_s), QVariant(QVariantList{1, 2}), QVariant(noId)})
        EXPECT_FALSE(planFromVariant(v)) << v.toString().toStdString();
}

TEST(StorePlanCard, APlanTheShellShowsIsTakenAsItIs)
{
    GatewayPlan p = plan(u"42"_s);
    p.description = u"a;b"_s;
    p.monthPrice = 1990.5;
    // Here the variant holds the shown plan object instead of a map; the record comes out equal,
    // and an empty id is refused just the same.
    EXPECT_EQ(planFromVariant(QVariant::fromValue(pages::account::ShownPlan(p))), p);
    EXPECT_FALSE(planFromVariant(QVariant::fromValue(pages::account::ShownPlan(plan(u""_s)))));
}

TEST(StorePageModel, CardsFollowThePlansAndBuyFindsTheGivenPlan)
{
    StorePageModel model;
    QSignalSpy changed(&model, &StorePageModel::plansChanged);
    GatewayPlan a = plan(u"1"_s);
    a.monthPrice = 100;
    GatewayPlan b = plan(u"2"_s);
    // Something that is no plan sits between two plans: it gets no card,
    // and the second card still buys the second plan.
    const QVariantList plans{toVariantMap(a), QVariant(u"junk"_s), toVariantMap(b)};
    model.setPlans(plans);
    EXPECT_EQ(changed.size(), 1);
    ASSERT_EQ(model.count(), 2);
    // The index in the key counts cards, not entries of the given list: b is third in the list but
    // has index 1.
    EXPECT_EQ(model.cards()[1].toMap()[u"key"_s], u"plan-2-1"_s);
    EXPECT_EQ(planFromVariant(model.plan(1)), b);
    EXPECT_EQ(planFromVariant(model.plan(0)), a);
    // One below the range, the count itself and a very large index all give an invalid variant.
    for (int outside : {-1, 2, 1 << 30})
        EXPECT_FALSE(model.plan(outside).isValid());

    model.setPlans({});
    EXPECT_EQ(model.count(), 0);
    // Index 0 was valid before the list was cleared, so the model must not hold on to the earlier
    // plans.
    EXPECT_FALSE(model.plan(0).isValid());
}

} // namespace
