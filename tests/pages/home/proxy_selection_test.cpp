// Which selections keep the user on their node when the mode changes or a
// node is chosen: the display group's entry and what "GLOBAL" must select.
#include "pages/tovra/home/proxy_selection.h"

#include "pages/common/core_groups.h"

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::home;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

using Updates = ProxySelectionUpdates;

// The updates for a chosen node: the display group selects the node, and GLOBAL selects the node
// itself if it lists it, else the display group if it lists that, else it gets no entry.
TEST(ProxySelection, TheDisplayGroupFirstThenWhatGlobalMustSelect)
{
    const Group g = group(u"G"_s, {u"n1"_s, u"n2"_s});
    const QList<Proxy> shown = proxies({u"n1"_s, u"n2"_s});
    // In the second row GLOBAL lists G but not n1, so it is set to G, and G, set to n1, leads on
    // to the node. In the last row zz is not among the shown nodes, so nothing is updated,
    // although GLOBAL does list G.
    struct Case {
        const char* name;
        QList<Group> groups;
        std::optional<Group> displayGroup;
        QString node;
        Updates updates;
    } cases[] = {
        {"node in G and in GLOBAL",
         {group(u"GLOBAL"_s, {u"G"_s, u"n1"_s, u"n2"_s, u"DIRECT"_s}), g},
         g,
         u"n1"_s,
         {{u"G"_s, u"n1"_s}, {u"GLOBAL"_s, u"n1"_s}}},
        {"node only in G, G in GLOBAL",
         {group(u"GLOBAL"_s, {u"G"_s, u"DIRECT"_s}), g},
         g,
         u"n1"_s,
         {{u"G"_s, u"n1"_s}, {u"GLOBAL"_s, u"G"_s}}},
        {"GLOBAL lists neither", {group(u"GLOBAL"_s, {u"X"_s, u"DIRECT"_s}), g}, g, u"n1"_s, {{u"G"_s, u"n1"_s}}},
        {"no GLOBAL", {g}, g, u"n1"_s, {{u"G"_s, u"n1"_s}}},
        {"GLOBAL with only special members",
         {group(u"GLOBAL"_s, {u"DIRECT"_s, u"REJECT"_s}), g},
         g,
         u"n1"_s,
         {{u"G"_s, u"n1"_s}}},
        {"an unknown node", {group(u"GLOBAL"_s, {u"G"_s}), g}, g, u"zz"_s, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(proxySelectionUpdates(c.groups, c.displayGroup, shown, c.node), c.updates) << c.name;

    // The display group is GLOBAL itself: one entry, under GLOBAL.
    const Group global = group(u"GLOBAL"_s, {u"n1"_s, u"n2"_s});
    // The display group's entry and GLOBAL's would have the same key here, so the result holds n2
    // once.
    EXPECT_EQ(proxySelectionUpdates({global}, global, shown, u"n2"_s), (Updates{{u"GLOBAL"_s, u"n2"_s}}));
    // A node that is not shown gives no selection, even where GLOBAL is the display group.
    EXPECT_EQ(globalSelectionForProxy({global}, global, shown, u"zz"_s), std::nullopt);
}

// Finds the real node to keep when the mode becomes global: a group's name is followed to the node
// behind it, and the result has to be among the candidates.
TEST(ProxySelection, TheNodeKeptForGlobal)
{
    // G's choice is n2; GLOBAL's stored choice is G (a group: n2 behind it).
    const QList<Group> groups{group(u"GLOBAL"_s, {u"G"_s, u"n1"_s, u"n2"_s}), group(u"G"_s, {u"n1"_s, u"n2"_s}),
                              group(u"Gauto"_s, {u"n1"_s}, u"n1"_s)};
    const QList<Proxy> candidates = proxies({u"n1"_s, u"n2"_s});
    // With nothing handed in, the way is GLOBAL to G to n2. G was built without a node in use, so
    // its n2 can come only from this map, while Gauto brings its own n1.
    OrderedMap<QString, QString> stored{{u"GLOBAL"_s, u"G"_s}, {u"G"_s, u"n2"_s}};
    // The name handed in is trimmed, so " n1 " finds n1. An unknown name with an empty map gives
    // nothing, and so does n1 when there are no candidates, although the groups list it.
    struct Case {
        std::optional<QString> selection;
        OrderedMap<QString, QString> selectedMap;
        QList<Proxy> candidates;
        std::optional<QString> result;
    } cases[] = {
        {u" n1 "_s, stored, candidates, u"n1"_s},
        // A group handed in: the proxy really used behind it.
        {u"Gauto"_s, stored, candidates, u"n1"_s},
        // Nothing handed in: GLOBAL's stored choice, through the group.
        {std::nullopt, stored, candidates, u"n2"_s},
        {u"zz"_s, {}, candidates, std::nullopt},
        {u"n1"_s, stored, {}, std::nullopt},
    };
    // The fallback text serves the failure message alone, for the row that hands nothing in.
    for (const auto& c : cases)
        EXPECT_EQ(preferredGlobalProxyName(groups, c.candidates, c.selection, c.selectedMap), c.result)
            << c.selection.value_or(u"(none)"_s).toStdString();
}

TEST(ProxySelection, APhaseMapKeepsPlanOrderAndTheLastValue)
{
    using Phase = ProxySelectionApplyPhase;
    // G comes twice in the phase before the update, first with n1 and last with n2, and GLOBAL
    // once in each phase.
    const ProxySelectionPlan plan{{u"G"_s, u"n1"_s, Phase::beforeConfigUpdate},
                                  {u"GLOBAL"_s, u"n1"_s, Phase::beforeConfigUpdate},
                                  {u"GLOBAL"_s, u"n9"_s, Phase::afterConfigUpdate},
                                  {u"G"_s, u"n2"_s, Phase::beforeConfigUpdate}};
    const Updates before = selectionUpdatesForPhase(plan, Phase::beforeConfigUpdate);
    // The keys are compared as a list because their order counts: G keeps its first place although
    // its value is replaced by a later entry.
    EXPECT_EQ(before.keys(), (QList<QString>{u"G"_s, u"GLOBAL"_s}));
    EXPECT_EQ(before.value(u"G"_s), u"n2"_s);
    // GLOBAL's n9 belongs to the later phase alone and must not overwrite the n1 of the earlier
    // one.
    EXPECT_EQ(selectionUpdatesForPhase(plan, Phase::afterConfigUpdate), (Updates{{u"GLOBAL"_s, u"n9"_s}}));
}

} // namespace
