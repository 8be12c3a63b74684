/*
 * Checks how a name is followed through nested groups to the proxy in use, and how the result
 * decides delays and the order of a group's members. The first tests are small cases worked out by
 * hand: chains of selections, cycles, which test URL applies, and the sort types. The last test
 * builds 300 random sets of groups and compares computeSort with sortedByDelayOneByOne, a plain
 * sort that resolves both names anew at each comparison. They agree only if the keys match and
 * members with equal keys keep their order.
 */
#include "models/group_computations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace tovra {
namespace {

// Members get the type ss even when they name a group. This does no harm to the lookups below,
// which go into B although A lists it as ss.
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

    // A has B selected, B's `now` is p, and p is not a group, so the walk ends there. The URL is
    // that of B, the last group passed, and not that of A.
    EXPECT_EQ(computeRealSelectedProxyState("A", groups, selected), (SelectedProxyState{"p", true, "https://b/204"}));
    EXPECT_EQ(computeRealSelectedProxyState("x", groups, selected), (SelectedProxyState{"x", true, std::nullopt}));
    // A URL already in the starting state is kept when no group on the way brings another.
    EXPECT_EQ(getRealSelectedProxyState({"x", false, "https://keep/204"}, groups, selected),
              (SelectedProxyState{"x", true, "https://keep/204"}));
    // An empty name resolves to nothing, which the false flag marks.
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
    // A leads to B and B back to A, where the walk ends, so the answer is the group's own name. S
    // selects itself and ends at S.
    const OrderedMap<QString, QString> selected{{"A", "B"}, {"B", "A"}, {"S", "S"}};
    EXPECT_EQ(computeRealSelectedProxyState("A", groups, selected).proxyName, QStringLiteral("A"));
    EXPECT_EQ(computeRealSelectedProxyState("S", groups, selected).proxyName, QStringLiteral("S"));
    // The sort resolves the same names, so it too has to come to an end on cycles.
    const auto sorted = computeSort("u", {}, groups, selected, ProxiesSortType::delay);
    EXPECT_EQ(sorted.size(), 3);
}

TEST(GroupComputations, DelayComesFromTheInnermostTestUrl)
{
    const QList<Group> groups{group("B", GroupType::Selector, {"p"}, "p", "https://b/204")};
    DelayMap delays;
    delays.insert("https://b/204", {{"p", 42}});
    delays.insert("https://default/204", {{"p", 7}, {"q", std::nullopt}});
    // B resolves to p and brings its own URL, so the figure is 42 from that URL's table. Asked for
    // directly, p passes through no group, and the default URL gives 7.
    EXPECT_EQ(computeProxyDelayState(delays, groups, "B", {}, "https://default/204"), (DelayState{42, true}));
    EXPECT_EQ(computeProxyDelayState(delays, groups, "p", {}, "https://default/204"), (DelayState{7, true}));
    // An entry without a figure and a URL without a table both end as 0, the value that sorts as
    // untested.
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
    // In member order the keys come to 120, 0, -1, 35, 35 and 0: "untested" has no entry, and
    // "inner" takes the figure of "fast".
    delays.insert("https://t/204", {{"slow", 120}, {"failed", -1}, {"fast", 35}, {"zero", 0}});

    const auto byDelay = computeSort("https://t/204", delays, groups, {}, ProxiesSortType::delay);
    // "inner" resolves to "fast": equal delays keep their order; the untested
    // (no figure, or 0) and then the failed (-1) come last.
    EXPECT_EQ(names(byDelay[0]), QStringList({"fast", "inner", "slow", "untested", "zero", "failed"}));

    const auto byName = computeSort("https://t/204", delays, groups, {}, ProxiesSortType::name);
    EXPECT_EQ(names(byName[0]), QStringList({"failed", "fast", "inner", "slow", "untested", "zero"}));

    // With no sort type the groups come back equal to the input, members in their given order.
    const auto none = computeSort("https://t/204", delays, groups, {}, ProxiesSortType::none);
    EXPECT_EQ(none, groups);
}

TEST(GroupComputations, GroupTestUrlOverridesTheDefaultForItsMembers)
{
    const QList<Group> groups{group("G", GroupType::Selector, {"a", "b"}, std::nullopt, "https/g")};
    DelayMap delays;
    delays.insert("https/g", {{"a", 200}, {"b", 100}});
    delays.insert("https/default", {{"a", 1}, {"b", 300}});
    // Under the group's own URL b has 100 and a has 200, so b leads. The default URL's 1 and 300
    // would put a first.
    EXPECT_EQ(names(computeSort("https/default", delays, groups, {}, ProxiesSortType::delay)[0]),
              QStringList({"b", "a"}));
}

// The delay order as the rule states it: every member's key resolved on its
// own through the whole chain of selections.
QList<Group> sortedByDelayOneByOne(const QString& defaultTestUrl, const DelayMap& delays, const QList<Group>& groups,
                                   const OrderedMap<QString, QString>& selected)
{
    QList<Group> out;
    // g is a copy, so sorting its members leaves `groups` unchanged while the comparison reads it.
    for (Group g : groups) {
        // Trimming only decides whether a URL counts as blank. A padded URL is handed on with its
        // spaces.
        const QString url = g.testUrl && !g.testUrl->trimmed().isEmpty() ? *g.testUrl : defaultTestUrl;
        // Both keys come from computeProxyDelayState, so an error there could appear on both sides
        // of the random test and go unseen; the cases worked out by hand are what pin that
        // function.
        std::stable_sort(g.all.begin(), g.all.end(), [&](const Proxy& a, const Proxy& b) {
            return computeProxyDelayState(delays, groups, a.name, selected, url)
                       .compareTo(computeProxyDelayState(delays, groups, b.name, selected, url))
                   < 0;
        });
        out.append(g);
    }
    return out;
}

// Nested groups, selections, cycles, blank and padded test URLs, unknown,
// failed and missing delays, and names that share their text or only equal
// it: the sort that resolves each name once per URL orders as the rule does.
TEST(GroupComputations, SortByDelayAgreesWithResolvingEveryMember)
{
    const QStringList urls{"https://a/204", " https://a/204 ", "https://b/204", "", "  "};
    for (unsigned seed = 1; seed <= 300; ++seed) {
        // The seed is the only source of chance in a round, so the number printed on failure is
        // enough to build the same groups again.
        std::mt19937 random(seed);
        // Gives 0 to n - 1, and n must be above 0. The standard fixes the numbers of mt19937 but
        // not those of its distributions, so taking the remainder keeps a seed's data the same
        // with any library.
        auto pick = [&](int n) { return int(random() % unsigned(n)); };
        const int groupCount = 1 + pick(8);
        const int proxyCount = 1 + pick(12);
        QList<Proxy> pool; // one text per proxy, shared by every group that lists it
        for (int i = 0; i < proxyCount; ++i)
            pool.append(Proxy{QStringLiteral("p%1").arg(i), QStringLiteral("ss"), std::nullopt});
        QList<Group> groups;
        for (int i = 0; i < groupCount; ++i) {
            Group g;
            g.name = QStringLiteral("g%1").arg(i);
            g.type = pick(2) ? GroupType::Selector : GroupType::URLTest;
            if (pick(2))
                g.testUrl = urls[pick(int(urls.size()))];
            // About half the groups get a `now`, which may name another group or the group itself,
            // so cycles can arise here as well as through `selected`.
            if (pick(2))
                g.now = pick(2) ? QStringLiteral("g%1").arg(pick(groupCount)) : pool[pick(proxyCount)].name;
            for (int m = pick(10); m > 0; --m) {
                // One member in four names a group. Of the others, one in four has a text of its
                // own, which makes 3/16 of the total, and the remaining 9/16 share the pool's
                // text. A name may turn up twice in one group.
                if (pick(4) == 0) // a group, as its own text
                    g.all.append(Proxy{QStringLiteral("g%1").arg(pick(groupCount)), QStringLiteral("Selector"), {}});
                else if (pick(4) == 0) // an equal name in a text of its own
                    g.all.append(Proxy{QStringLiteral("p%1").arg(pick(proxyCount)), QStringLiteral("ss"), {}});
                else
                    g.all.append(pool[pick(proxyCount)]);
            }
            groups.append(g);
        }
        OrderedMap<QString, QString> selected;
        for (int i = 0; i < groupCount; ++i)
            if (pick(2))
                selected.insert(QStringLiteral("g%1").arg(i),
                                pick(2) ? QStringLiteral("g%1").arg(pick(groupCount)) : pool[pick(proxyCount)].name);
        DelayMap delays;
        for (const QString& url : {QStringLiteral("https://a/204"), QStringLiteral("https://b/204"), QString()}) {
            OrderedMap<QString, std::optional<qint64>> byProxy;
            for (int i = 0; i < proxyCount; ++i) {
                // Kind 0 leaves the proxy out, 1 stores an entry without a figure, 2 stores -1 for
                // failed, and 3 stores a figure from 0 to 4. So narrow a range gives many equal
                // keys, and with them a real test of the stable order.
                const int kind = pick(4);
                if (kind == 0)
                    continue;
                byProxy.insert(QStringLiteral("p%1").arg(i),
                               kind == 1 ? std::optional<qint64>() : std::optional<qint64>(kind == 2 ? -1 : pick(5)));
            }
            delays.insert(url, byProxy);
        }
        const QString defaultUrl = urls[pick(int(urls.size()))];
        // EXPECT_EQ does not end the test, so the later seeds still run after a mismatch and each
        // failing one is named.
        EXPECT_EQ(computeSort(defaultUrl, delays, groups, selected, ProxiesSortType::delay),
                  sortedByDelayOneByOne(defaultUrl, delays, groups, selected))
            << "seed " << seed;
    }
}

} // namespace
} // namespace tovra
