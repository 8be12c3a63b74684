#include "models/group_computations.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

Group group(const char* name, GroupType type, QList<const char*> members, std::optional<QString> now = std::nullopt,
            std::optional<QString> testUrl = std::nullopt)
{
    Group g;
    g.name = QString::fromUtf8(name);
    g.type = type;
    for (const char* m : members)
        g.all.append(Proxy{QString::fromUtf8(m), QStringLiteral("ss"), std::nullopt});
    g.now = now;
    g.testUrl = testUrl;
    return g;
}

QStringList names(const Group& g)
{
    QStringList out;
    for (const Proxy& p : g.all)
        out.append(p.name);
    return out;
}

TEST(GroupComputations, FollowsSelectionsThroughNestedGroups)
{
    const QList<Group> groups{
        group("A", GroupType::Selector, {"B", "x"}, std::nullopt, "https://a/204"),
        group("B", GroupType::URLTest, {"p", "q"}, "p", "https://b/204"),
        group("C", GroupType::Selector, {"q"}),
    };
    const OrderedMap<QString, QString> selected{{"A", "B"}};

    EXPECT_EQ(computeRealSelectedProxyState("A", groups, selected), (SelectedProxyState{"p", true, "https://b/204"}));
    EXPECT_EQ(computeRealSelectedProxyState("x", groups, selected), (SelectedProxyState{"x", true, std::nullopt}));
    EXPECT_EQ(getRealSelectedProxyState({"x", false, "https://keep/204"}, groups, selected),
              (SelectedProxyState{"x", true, "https://keep/204"}));
    EXPECT_EQ(computeRealSelectedProxyState("", groups, selected), (SelectedProxyState{"", false, std::nullopt}));
    // A group with nothing chosen and no `now` stops at itself.
    EXPECT_EQ(computeRealSelectedProxyState("C", groups, selected), (SelectedProxyState{"C", true, std::nullopt}));
}

TEST(GroupComputations, CyclesStopAtAVisitedGroup)
{
    const QList<Group> groups{
        group("A", GroupType::Selector, {"B"}),
        group("B", GroupType::Selector, {"A"}),
        group("S", GroupType::Selector, {"S"}),
    };
    const OrderedMap<QString, QString> selected{{"A", "B"}, {"B", "A"}, {"S", "S"}};
    EXPECT_EQ(computeRealSelectedProxyState("A", groups, selected).proxyName, QStringLiteral("A"));
    EXPECT_EQ(computeRealSelectedProxyState("S", groups, selected).proxyName, QStringLiteral("S"));
    const auto sorted = computeSort("u", {}, groups, selected, ProxiesSortType::delay);
    EXPECT_EQ(sorted.size(), 3);
}

TEST(GroupComputations, DelayComesFromTheInnermostTestUrl)
{
    const QList<Group> groups{group("B", GroupType::Selector, {"p"}, "p", "https://b/204")};
    DelayMap delays;
    delays.insert("https://b/204", {{"p", 42}});
    delays.insert("https://default/204", {{"p", 7}, {"q", std::nullopt}});
    EXPECT_EQ(computeProxyDelayState(delays, groups, "B", {}, "https://default/204"), (DelayState{42, true}));
    EXPECT_EQ(computeProxyDelayState(delays, groups, "p", {}, "https://default/204"), (DelayState{7, true}));
    EXPECT_EQ(computeProxyDelayState(delays, groups, "q", {}, "https://default/204"), (DelayState{0, true}));
    EXPECT_EQ(computeProxyDelayState(delays, groups, "p", {}, "https://none/204"), (DelayState{0, true}));
}

TEST(GroupComputations, SortByDelayNameOrNone)
{
    const QList<Group> groups{
        group("G", GroupType::Selector, {"slow", "untested", "failed", "fast", "inner", "zero"}),
        group("inner", GroupType::Selector, {"fast"}, "fast"),
    };
    DelayMap delays;
    delays.insert("https://t/204", {{"slow", 120}, {"failed", -1}, {"fast", 35}, {"zero", 0}});

    const auto byDelay = computeSort("https://t/204", delays, groups, {}, ProxiesSortType::delay);
    // "inner" resolves to "fast": equal delays keep their order; the untested
    // (no figure, or 0) and then the failed (-1) come last.
    EXPECT_EQ(names(byDelay[0]), QStringList({"fast", "inner", "slow", "untested", "zero", "failed"}));

    const auto byName = computeSort("https://t/204", delays, groups, {}, ProxiesSortType::name);
    EXPECT_EQ(names(byName[0]), QStringList({"failed", "fast", "inner", "slow", "untested", "zero"}));

    const auto none = computeSort("https://t/204", delays, groups, {}, ProxiesSortType::none);
    EXPECT_EQ(none, groups);
}

TEST(GroupComputations, GroupTestUrlOverridesTheDefaultForItsMembers)
{
    const QList<Group> groups{group("G", GroupType::Selector, {"a", "b"}, std::nullopt, "https/g")};
    DelayMap delays;
    delays.insert("https/g", {{"a", 200}, {"b", 100}});
    delays.insert("https/default", {{"a", 1}, {"b", 300}});
    EXPECT_EQ(names(computeSort("https/default", delays, groups, {}, ProxiesSortType::delay)[0]),
              QStringList({"b", "a"}));
}

} // namespace
} // namespace tovra
