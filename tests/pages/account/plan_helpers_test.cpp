// Plan state of an account, a plan's periods, traffic and features.
#include "pages/tovra/account/plan_helpers.h"
#include "pages/tovra/account/shell_store_data.h"
#include "pages/tovra/account/shown_plan.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tovra;
using namespace tovra::pages::account;
using namespace Qt::StringLiterals;

namespace {

// Checks what is derived from an account's and a plan's records: plan state, days left, periods,
// traffic text and features, and how a value shown in a page is turned back into a plan or an
// order. The current time is an argument of the state functions, so this fixed second makes the
// expiry cases independent of the clock. Two small builders fill only the fields a case needs and
// leave the others at their defaults. Most tests walk a table whose rows sit on both sides of a
// limit.
constexpr qint64 planNow = 1'760'000'000;
// The largest expiry or amount a record can hold, used to show that the arithmetic does not
// overflow.
constexpr qint64 maxInt = std::numeric_limits<qint64>::max();
// 10,737,418,240 bytes. The LL suffix makes the product 64 bits wide; as a plain 32-bit int it
// would overflow.
constexpr qint64 tenGigabytes = 10LL * 1024 * 1024 * 1024;

// Plan id, plan name and ban stay unset, so a case that needs one of them sets it on the result.
GatewayAccount planAccount(qint64 transferEnable, std::optional<qint64> expiredAt = std::nullopt)
{
    GatewayAccount a;
    a.transferEnable = transferEnable;
    a.expiredAt = expiredAt;
    return a;
}

GatewayPlan plan(const QString& id, const QString& name)
{
    GatewayPlan p;
    p.id = id;
    p.name = name;
    return p;
}

TEST(PlanState, RecordIdentityActiveAndExpired)
{
    struct Case {
        const char* name;
        std::optional<GatewayAccount> account;
        bool record, identity, active, expired;
    };
    // These accounts have no traffic, so a record or identity found for them can come from the
    // name or the id alone.
    GatewayAccount named = planAccount(0);
    named.planName = u" Pro "_s;
    GatewayAccount blankName = planAccount(0);
    blankName.planName = u"  \t"_s;
    GatewayAccount withId = planAccount(0);
    withId.planId = 3;
    GatewayAccount banned = planAccount(tenGigabytes);
    banned.banned = true;
    // An expiry that is present, even 0, makes a record, but identity needs a plan id or a name
    // that is not blank. Active needs positive traffic, no ban, and an expiry that is absent, not
    // above 0, or later than now. Active and expired are not opposites: a banned account without
    // expiry is neither.
    const Case cases[] = {
        {"no account", std::nullopt, false, false, false, false},
        {"empty account", planAccount(0), false, false, false, false},
        {"only an expiry of 0", planAccount(0, 0), true, false, false, false},
        {"expiry 0 means none", planAccount(tenGigabytes, 0), true, false, true, false},
        {"negative expiry means none", planAccount(tenGigabytes, -5), true, false, true, false},
        {"blank plan name", blankName, false, false, false, false},
        {"plan name without traffic", named, true, true, false, false},
        {"plan id", withId, true, true, false, false},
        {"traffic without expiry", planAccount(tenGigabytes), true, false, true, false},
        {"banned", banned, true, false, false, false},
        {"expiry at now", planAccount(tenGigabytes, planNow), true, false, false, true},
        {"expiry a second ahead", planAccount(tenGigabytes, planNow + 1), true, false, true, false},
        {"expiry a second ago", planAccount(tenGigabytes, planNow - 1), true, false, false, true},
        {"expiry far ahead", planAccount(tenGigabytes, maxInt), true, false, true, false},
        {"negative traffic", planAccount(-1, planNow + 100), true, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hasPlanRecord(c.account), c.record) << c.name;
        // hasPlanIdentity takes an account, not an optional, so the row without one skips it.
        if (c.account) {
            EXPECT_EQ(hasPlanIdentity(*c.account), c.identity) << c.name;
        }
        EXPECT_EQ(hasActivePlan(c.account, planNow), c.active) << c.name;
        EXPECT_EQ(isPlanExpired(c.account, planNow), c.expired) << c.name;
    }
}

TEST(PlanState, DaysLeftCountStartedDays)
{
    struct Case {
        std::optional<qint64> expiredAt;
        std::optional<qint64> days;
    };
    // No value means the plan has no expiry, while 0 means it has run out. A started day counts
    // whole: 86,401 seconds ahead is one second into the second day and gives 2. In the last row
    // the difference is odd, so it is no multiple of 86,400 and rounding up equals the quotient
    // plus one.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {0, std::nullopt},
        {-1, std::nullopt},
        {planNow, 0},
        {planNow - 100'000, 0},
        {planNow + 1, 1},
        {planNow + 86'400, 1},
        {planNow + 86'401, 2},
        {planNow + 10 * 86'400 - 1, 10},
        {maxInt, (maxInt - planNow) / 86'400 + 1}, // no overflow on the way
    };
    // The -999 only stands for an absent expiry in the failure message.
    for (const Case& c : cases)
        EXPECT_EQ(planDaysLeft(c.expiredAt, planNow), c.days) << c.expiredAt.value_or(-999);
}

TEST(PlanState, CurrentPlanIsTheFirstWithTheAccountsId)
{
    // Two plans share the id "12" to show that list order decides. The plan with id "1" comes
    // before them, so a match on the beginning of an id would return the wrong one.
    const GatewayPlan first = plan(u"12"_s, u"A"_s);
    const GatewayPlan second = plan(u"12"_s, u"B"_s);
    const GatewayPlan other = plan(u"1"_s, u"C"_s);
    const QList<GatewayPlan> plans{other, first, second};
    GatewayAccount holder;
    // The account holds its plan id as a number and the plan as text, so 12 has to find "12".
    holder.planId = 12;
    EXPECT_EQ(currentPlan(holder, plans), first);
    holder.planId = 7;
    EXPECT_EQ(currentPlan(holder, plans), std::nullopt);
    holder.planId.reset();
    EXPECT_EQ(currentPlan(holder, plans), std::nullopt);
    EXPECT_EQ(currentPlan(std::nullopt, plans), std::nullopt);
}

TEST(PlanPeriods, ListPresentPricesInTableOrder)
{
    // The year price is set first and yet listed second: the order comes from the table of
    // periods, not from the prices or from how they were set.
    GatewayPlan plan;
    plan.yearPrice = 9'900;
    plan.monthPrice = 0; // a price of 0 is a price
    const QList<PlanPeriod> two = planPeriods(plan);
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0], (PlanPeriod{u"month_price"_s, u"月付"_s, 0}));
    EXPECT_EQ(two[1], (PlanPeriod{u"year_price"_s, u"年付"_s, 9'900}));
    EXPECT_EQ(lowestPeriod(two), two[0]);

    // All eight prices are set and seven come back. The month and one-time prices are equal to
    // test the tie, and the reset price of 100 is the smallest, yet lowestPeriod cannot pick it
    // because it sees only the listed periods.
    GatewayPlan full;
    full.monthPrice = 1'990.5;
    full.quarterPrice = 5'000;
    full.halfYearPrice = 9'000;
    full.yearPrice = 16'000;
    full.twoYearPrice = 30'000;
    full.threeYearPrice = 42'000;
    full.onetimePrice = 1'990.5;
    full.resetPrice = 100;
    QStringList keys;
    for (const PlanPeriod& p : planPeriods(full))
        keys.append(p.key + u'=' + p.label);
    EXPECT_EQ(keys, (QStringList{u"month_price=月付"_s, u"quarter_price=季付"_s, u"half_year_price=半年"_s,
                                 u"year_price=年付"_s, u"two_year_price=两年"_s, u"three_year_price=三年"_s,
                                 u"onetime_price=一次性"_s}))
        << "the reset pack is never listed";
    // Equal lowest prices: the first in table order.
    EXPECT_EQ(lowestPeriod(planPeriods(full))->key, u"month_price"_s);

    EXPECT_TRUE(planPeriods(GatewayPlan{}).isEmpty());
    EXPECT_EQ(lowestPeriod({}), std::nullopt);
    // The reset pack has a label although planPeriods leaves it out; an unknown key has none.
    EXPECT_EQ(planPeriodLabel(u"reset_price"), u"重置流量包"_s);
    EXPECT_EQ(planPeriodLabel(u"weekly_price"), std::nullopt);
}

TEST(PlanTraffic, GigabytesBelowTenThousandBytesFromThere)
{
    struct Case {
        qint64 amount;
        QString text;
    };
    // Small amounts are read as a number of gigabytes, larger ones as bytes: 9,999 is "9999 GB",
    // but 10,000 / 1024 = 9.77 gives "9.8KB". TB is the largest unit here, so 2^63 bytes come out
    // as 2^23 TB.
    const Case cases[] = {
        {0, u"--"_s},
        {-5, u"--"_s},
        {1, u"1 GB"_s},
        {100, u"100 GB"_s},
        {9'999, u"9999 GB"_s},
        {10'000, u"9.8KB"_s},
        {tenGigabytes, u"10GB"_s},
        {maxInt, u"8388608TB"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(planTraffic(c.amount), c.text) << c.amount;
}

TEST(PlanFeatures, FromJsonListOrFreeText)
{
    struct Case {
        const char* name;
        std::optional<QString> description;
        QStringList features;
    };
    // A JSON list gives the "feature" values of its objects and nothing else, even when that
    // leaves no feature. Any other text is cut at line breaks and at both kinds of semicolon, then
    // trimmed. The cut ignores quotes, so {"feature":"a;b"} falls into two pieces.
    const Case cases[] = {
        {"none", std::nullopt, {}},
        {"blank", u" \n\t "_s, {}},
        {"free text", u"快速；稳定;\n不限设备\n   \n"_s, {u"快速"_s, u"稳定"_s, u"不限设备"_s}},
        {"pieces trimmed", u"  a ; b  "_s, {u"a"_s, u"b"_s}},
        {"objects only", uR"([{"feature":"A"},{"other":1},"plain"])"_s, {u"A"_s}},
        {"no objects: no fallback", uR"(["x;y","z"])"_s, {}},
        {"not trimmed, empties dropped",
         uR"([{"feature":" padded "},{"feature":""},{"feature":null}])"_s,
         {u" padded "_s}},
        {"other values as text", uR"([{"feature":5},{"feature":true}])"_s, {u"5"_s, u"true"_s}},
        {"an object is not a list", uR"({"feature":"a;b"})"_s, {uR"({"feature":"a)"_s, uR"(b"})"_s}},
        {"broken JSON is text",
         uR"([{"feature":"a"};{"feature":"b"}])"_s,
         {uR"([{"feature":"a"})"_s, uR"({"feature":"b"}])"_s}},
    };
    for (const Case& c : cases) {
        GatewayPlan plan;
        plan.description = c.description;
        EXPECT_EQ(planFeatures(plan), c.features) << c.name;
    }
}

TEST(PlanFeatures, HostileDescriptionsAreReadAsText)
{
    GatewayPlan plan;
    // Nested far deeper than any description: read as one line of text,
    // without parsing it.
    const QString deep = u"["_s.repeated(200'000) + u"]"_s.repeated(200'000);
    plan.description = deep;
    // The 400,000 brackets hold no semicolon or line break, so the text stays one piece.
    EXPECT_EQ(planFeatures(plan), QStringList{deep});
    plan.description = u"["_s.repeated(200'000);
    EXPECT_EQ(planFeatures(plan).size(), 1);
    // Many separators: one feature each, the empty pieces dropped.
    plan.description = u"x;;"_s.repeated(100'000);
    EXPECT_EQ(planFeatures(plan).size(), 100'000);
}

TEST(ShownRecords, APageMapFindsItsRecordOrStandsForOne)
{
    GatewayPlan pro;
    pro.id = u"7"_s;
    pro.name = u"Pro"_s;
    // Set so that a plan built from the map can be seen to borrow nothing from the list.
    pro.resetPrice = 500;
    GatewayOrder order;
    order.tradeNo = u"T1"_s;
    order.planName = u"Pro"_s;

    // Found by its id or trade number: the list's record, whatever the map says.
    EXPECT_EQ(planFromShown(QVariantMap{{u"id"_s, u"7"_s}, {u"name"_s, u"x"_s}}, {pro}), pro);
    // The map gives only the trade number, so the plan name in the result must come from the list.
    EXPECT_EQ(orderFromShown(QVariantMap{{u"tradeNo"_s, u"T1"_s}}, {order}), order);

    // Not in the list (or no id): what the map says, and nothing it does not.
    const GatewayPlan other =
        planFromShown(QVariantMap{{u"id"_s, u"9"_s}, {u"name"_s, u"Lite"_s}, {u"resetPrice"_s, QVariant()}}, {pro});
    EXPECT_EQ(other.id, u"9"_s);
    EXPECT_EQ(other.name, u"Lite"_s);
    // A null in the map has to become an absent price, because 0 would be a real one.
    EXPECT_FALSE(other.resetPrice);
    EXPECT_TRUE(planFromShown(QVariant(), {pro}).id.isEmpty());
    // An equal plan name does not identify an order; without a trade number the listed one is not
    // used.
    const GatewayOrder unknown = orderFromShown(QVariantMap{{u"planName"_s, u"Pro"_s}}, {order});
    EXPECT_FALSE(unknown.tradeNo);
    EXPECT_EQ(unknown.planName, u"Pro"_s);
}

TEST(ShownRecords, AShownPlanComesBackWholeOrAsTheListHasItNow)
{
    GatewayPlan pro;
    pro.id = u"7"_s;
    pro.name = u"Pro"_s;
    pro.monthPrice = 1500;
    pro.description = u"fast;wide"_s;
    ShellStoreData store;
    store.setPlanList({pro});
    ASSERT_EQ(store.plans().size(), 1);
    // Taken through the store, as a page gets it, and not made by hand as a map.
    const QVariant shown = store.plans().first();

    // The record itself crosses QML: nothing of it is lost on the way back.
    EXPECT_EQ(planFromShown(shown, {}), pro);
    // A list loaded since holds the plan anew: the list's record.
    GatewayPlan renewed = pro;
    // Only the price differs and the id stays "7", so the comparison tells whether the shown copy
    // or the list's record came back.
    renewed.monthPrice = 1800;
    EXPECT_EQ(planFromShown(shown, {renewed}), renewed);
}

} // namespace
