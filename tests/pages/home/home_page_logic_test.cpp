// What the home page derives from the account and the core's groups: the node
// shown as selected, the status line, the notices, the node row and the
// connect button's diameter.
#include "pages/tovra/home/home_page_logic.h"

#include "pages/common/core_groups.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tovra;
using namespace tovra::pages::home;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// The fixed current time in seconds. Expiry times are written relative to it, which makes the
// limits exact to the second.
constexpr qint64 pageNow = 1'750'000'000;
constexpr qint64 daySeconds = 86'400;

// Only the switch and the entry are set. Whether the chain is in effect is a separate argument of
// effectiveSelectedName, so no exit is needed here.
TovraChainSettings chain(bool enabled, std::optional<QString> entry)
{
    TovraChainSettings c;
    c.enabled = enabled;
    c.entry = std::move(entry);
    return c;
}

// The planId of 3 matches the id "3" in plans(), and together they give the account a current
// plan. Usage goes into download alone and leaves upload at its default.
GatewayAccount account(qint64 transfer, qint64 used = 0, std::optional<qint64> expiry = std::nullopt,
                       bool banned = false)
{
    GatewayAccount a;
    a.planId = 3;
    a.transferEnable = transfer;
    a.download = used;
    a.expiredAt = expiry;
    a.banned = banned;
    return a;
}

// The single plan that account() refers to. Its id is text while the account's planId is a number,
// so finding the current plan includes that conversion.
QList<GatewayPlan> plans()
{
    GatewayPlan p;
    p.id = u"3"_s;
    return {p};
}

} // namespace

TEST(HomeSelectionTest, TheChainEntryAndTheFirstNodeStandInForNamesThatAreNoNodes)
{
    const QList<Proxy> nodes = proxies({u"HK 01"_s, u"JP 02"_s});
    // The watched field is the name the group reports, inEffect says whether traffic takes the
    // chain, and fallback allows the first node as a last resort. DIRECT is no node, so it gives
    // HK 01 with fallback and nothing without. An entry is trimmed before it is matched, and one
    // that names no known node, such as "gone", is passed over.
    struct Case {
        std::optional<QString> watched;
        TovraChainSettings chain;
        bool inEffect;
        bool fallback;
        std::optional<QString> shown;
    } cases[] = {
        {u"JP 02"_s, {}, false, true, u"JP 02"_s},
        {u"DIRECT"_s, {}, false, true, u"HK 01"_s},
        {u"DIRECT"_s, {}, false, false, std::nullopt},
        {std::nullopt, {}, false, true, u"HK 01"_s},
        {u"_xg"_s, chain(true, u" JP 02 "_s), true, true, u"JP 02"_s},
        {u"_xg"_s, chain(true, u"gone"_s), true, true, u"HK 01"_s},
        {u"_xe"_s, chain(true, std::nullopt), true, false, std::nullopt},
        {u"elsewhere"_s, chain(true, u"JP 02"_s), true, true, u"JP 02"_s},
        // The group on another node than the entry: the entry, through which
        // the exit is dialled.
        {u"HK 01"_s, chain(true, u"JP 02"_s), true, true, u"JP 02"_s},
        {u"HK 01"_s, chain(true, u"gone"_s), true, true, u"HK 01"_s},
        // Switched on but out of effect: the group's own node, which the
        // traffic takes; the entry still stands for the chain's selectors
        // and for names that are no node.
        {u"HK 01"_s, chain(true, u"JP 02"_s), false, true, u"HK 01"_s},
        {u"HK 01"_s, chain(true, u"JP 02"_s), false, false, u"HK 01"_s},
        {u"_xg"_s, chain(true, u"JP 02"_s), false, true, u"JP 02"_s},
        {u"elsewhere"_s, chain(true, u"JP 02"_s), false, false, u"JP 02"_s},
        // Off, the entry does not count.
        {u"_xg"_s, chain(false, u"JP 02"_s), false, true, u"HK 01"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.watched.value_or(u"none"_s).toStdString());
        EXPECT_EQ(effectiveSelectedName(nodes, c.watched, c.chain, c.inEffect, c.fallback), c.shown);
    }
    // With no nodes there is nothing to fall back on, so the result is empty even for a watched
    // name.
    EXPECT_FALSE(effectiveSelectedName({}, u"x"_s, {}, false));
    EXPECT_EQ(selectedProxy(nodes, u"JP 02"_s)->name, u"JP 02"_s);
    // Names are matched with their case, so "jp 02" does not find "JP 02".
    EXPECT_FALSE(selectedProxy(nodes, u"jp 02"_s));
}

TEST(HomeSelectionTest, GlobalWithoutRealNodesGivesWayToTheFirstGroupWithNodes)
{
    // GLOBAL holds two built-in targets and a line about remaining traffic, and the second group
    // only a selector. None of these count as nodes, so the third group is shown.
    const QList<Group> groups{group(u"GLOBAL"_s, {u"DIRECT"_s, u"REJECT"_s, u"剩余流量：10 GB"_s}),
                              group(u"empty"_s, {u"_xg"_s}), group(u"Proxy"_s, {u"HK 01"_s})};
    EXPECT_EQ(displayGroup(groups)->name, u"Proxy"_s);
    EXPECT_FALSE(displayGroup({}));
}

TEST(HomeFactsTest, NoticesFollowUsageExpiryAndBan)
{
    // The limits are inclusive: 90 of 100 shows the reset notice and 89 does not, exactly 7 days
    // counts as expiring and one second more does not, and an expiry equal to now is already
    // expired. The reset notice and the check-in share one slot, so 90 percent still counts one
    // notice, while 7 days adds the expiring notice to the slot and counts two. Loading sets none
    // of the flags and still counts one.
    struct Case {
        const char* name;
        std::optional<GatewayAccount> account;
        bool accountLoading;
        bool checkInStarted;
        bool active, reset, expiring, noPlan, banned, slot;
        int notices;
    } cases[] = {
        {"no allowance", account(0), false, false, false, false, false, true, false, false, 1},
        {"90 percent", account(100, 90), false, false, true, true, false, false, false, true, 1},
        {"89 percent", account(100, 89), false, false, true, false, false, false, false, true, 1},
        {"7 days", account(100, 0, pageNow + 7 * daySeconds), false, false, true, false, true, false, false, true, 2},
        {"7 days and 1 s", account(100, 0, pageNow + 7 * daySeconds + 1), false, false, true, false, false, false,
         false, true, 1},
        {"expired", account(100, 0, pageNow), false, false, false, false, false, true, false, false, 1},
        {"banned", account(100, 0, std::nullopt, true), false, false, false, false, false, false, true, false, 1},
        {"loading", std::nullopt, true, false, false, false, false, false, false, false, 1},
        // The check-in started, then the plan went: the slot keeps its space.
        {"check-in, no plan", account(0), false, true, false, false, false, true, false, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HomeInputs in;
        in.account = c.account;
        in.accountLoading = c.accountLoading;
        in.plans = plans();
        in.checkInStarted = c.checkInStarted;
        const HomeFacts f = homeFacts(in, pageNow);
        EXPECT_EQ(f.active, c.active);
        EXPECT_EQ(f.showResetNotice, c.reset);
        EXPECT_EQ(f.planExpiring, c.expiring);
        EXPECT_EQ(f.showNoPlanNotice, c.noPlan);
        EXPECT_EQ(f.banned, c.banned);
        EXPECT_EQ(f.resetSlotFilled, c.slot);
        EXPECT_EQ(homeNoticeCount(f), c.notices);
    }

    // At 95 percent the notice would show, so its absence here comes from the dismissal alone.
    HomeInputs dismissed;
    dismissed.account = account(100, 95);
    dismissed.plans = plans();
    dismissed.resetNoticeDismissed = true;
    EXPECT_FALSE(homeFacts(dismissed, pageNow).showResetNotice);
    dismissed.plans.clear(); // no current plan, no reset notice
    // The dismissal is taken back, so that the missing plan is the only thing left to hide the
    // notice.
    dismissed.resetNoticeDismissed = false;
    EXPECT_FALSE(homeFacts(dismissed, pageNow).showResetNotice);
}

TEST(HomeTextsTest, StatusLineAndNodeRowByState)
{
    // The name is cleaned for display: the flag becomes the letters HK and a space is set before
    // the number, so the expected text differs from the proxy's own name.
    const std::optional<Proxy> node = proxies({u"🇭🇰 香港01"_s}).first();
    // The rows also fix which state wins. A ban is reported even while the account is loading, and
    // loading comes before the advice to buy a plan, which is meant for a missing account that is
    // no longer being fetched.
    struct Case {
        std::optional<GatewayAccount> account;
        bool loading;
        std::optional<Proxy> selected;
        HomeText status;
    } cases[] = {
        {account(100), false, std::nullopt, {u"请选择节点"_s, u"Choose a node"_s}},
        {account(100), false, node, {u"HK 香港 01"_s, u"HK 香港 01"_s}},
        {account(100, 0, std::nullopt, true), true, std::nullopt, {u"账号已被封禁"_s, u"Account suspended"_s}},
        {std::nullopt, true, std::nullopt, {u"正在加载账号信息"_s, u"Loading account"_s}},
        {account(100, 0, pageNow - 1), false, std::nullopt, {u"套餐已过期"_s, u"Plan expired"_s}},
        {std::nullopt, false, std::nullopt, {u"请先购买套餐"_s, u"Buy a plan first"_s}},
    };
    for (const auto& c : cases) {
        HomeInputs in;
        in.account = c.account;
        in.accountLoading = c.loading;
        EXPECT_EQ(homeStatusText(homeFacts(in, pageNow), in, c.selected, pageNow), c.status)
            << c.status.english.toStdString();
    }

    // Without an active plan, loading shows the sync text, and once it has ended the row asks for
    // a purchase even though a node is selected. With a plan but no nodes, the row offers an
    // update even while loading. The lx rows leave the English text empty, whereas the tx rows
    // carry both.
    struct Row {
        bool active, hasNodes, loading;
        std::optional<Proxy> selected;
        HomeNodeRow row;
    } rows[] = {
        {true, true, false, std::nullopt, {HomeTextKind::tx, {u"暂无节点"_s, u"No node"_s}}},
        {true, true, false, node, {HomeTextKind::none, {u"HK 香港 01"_s, u"HK 香港 01"_s}}},
        {true, false, true, std::nullopt, {HomeTextKind::lx, {u"点击更新节点"_s, {}}}},
        {false, false, true, std::nullopt, {HomeTextKind::tx, {u"正在同步节点"_s, u"Syncing nodes"_s}}},
        {false, true, false, node, {HomeTextKind::lx, {u"购买套餐后可选择节点"_s, {}}}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(homeNodeRowValue(r.active, r.hasNodes, r.loading, r.selected), r.row)
            << r.row.text.simplified.toStdString();
}

TEST(ConnectButtonSizeTest, TheDiameterYieldsToNoticesAndTheCard)
{
    // Infinity stands for a height without a bound, for which the functions must still return a
    // finite size.
    const double unbounded = std::numeric_limits<double>::infinity();
    // Several rows rest on a bound, named beside them, so a change to the sizes in between can
    // leave them passing. The second row is the one with the chain on.
    struct Case {
        ConnectButtonSpace space;
        double diameter;
    } cases[] = {
        {{800, 900, 1080, 0, false}, 284},       // roomy: the width's upper bound
        {{600, 400, 1080, 2, true}, 202},        // narrow and very compact, chain on
        {{unbounded, 1000, 600, 1, false}, 226}, // unbounded: at least 520 high
        {{650, 600, 1080, 4, false}, 218},       // crowded: the height's lower bound
        {{900, 300, 1080, 0, false}, 236},       // very narrow: the width's lower bound
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(connectButtonDiameter(c.space), c.diameter) << c.space.height << "x" << c.space.width;
    // The compact layout ends at 760 exactly: 759 is still compact.
    EXPECT_TRUE(isCompactHome(759));
    EXPECT_FALSE(isCompactHome(760));
    // With no bound on the height, a finite one is derived from the second argument, and 1000
    // gives 820.
    EXPECT_EQ(homeAvailableHeight(unbounded, 1000), 820);
}
