/*
 * Derives the home page's values in two strands. The first narrows the core's groups to the
 * display nodes and settles which of them counts as selected. The second turns the account inputs
 * into HomeFacts, which then feed the status line and the notice count. The layout functions at
 * the end size the connect button from the free space and that count. No state is kept between
 * calls, so callers must pass matching inputs and the same time to functions whose results appear
 * together.
 */
#include "pages/tovra/home/home_page_logic.h"

#include "gateway/tovra_new_period_errors.h"
#include "pages/tovra/account/node_display.h"
#include "pages/tovra/account/plan_helpers.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tovra::pages::home {

namespace {

// These two names are replaced by the chain's entry in effectiveSelectedName.
bool isChainSelector(const QString& name) { return name == u"_xg"_s || name == u"_xe"_s; }

bool isDisplayName(const QList<Proxy>& proxies, const QString& name)
{
    return std::any_of(proxies.begin(), proxies.end(), [&](const Proxy& p) { return p.name == name; });
}

} // namespace

// The cut comes first, so the work done by nodeLabel is bounded by maxShownNodeNameLength however
// long the name is.
QString shownNodeLabel(const QString& name) { return account::nodeLabel(name.left(maxShownNodeNameLength)); }

std::optional<Group> displayGroup(const QList<Group>& groups) { return account::tovraDisplayGroup(groups); }

QList<Proxy> displayProxies(const std::optional<Group>& group) { return account::tovraDisplayProxies(group); }

// With nodes A and B, entry B and the group on A, the result is B while the chain is in effect and
// A otherwise. With the group on "_xe" it is B in both cases.
std::optional<QString> effectiveSelectedName(const QList<Proxy>& proxies, const std::optional<QString>& name,
                                             const TovraChainSettings& chain, bool chainInEffect, bool fallbackToFirst)
{
    // An entry of blanks only counts as no entry.
    const QString entry = chain.entry.value_or(QString()).trimmed();
    std::optional<QString> chosen = name;
    if (chain.enabled) {
        // The group's own selection may differ from the entry (a profile
        // installed afresh after another account's, selections of its own):
        // while the chain carries the traffic, the exit is dialled through
        // the entry all the same. Out of effect (global mode, no exit, a
        // final rule ahead, not connected) the traffic goes where the group
        // points, so that is the node named.
        if (chainInEffect && !entry.isEmpty() && isDisplayName(proxies, entry))
            chosen = entry;
        else if (!chosen || isChainSelector(*chosen))
            chosen = entry.isEmpty() ? std::nullopt : std::optional<QString>(entry);
        else if (!isDisplayName(proxies, *chosen) && !entry.isEmpty())
            chosen = entry;
    }
    // The entry passes through this check too: one that is no longer among the display nodes is
    // dropped, and the fallback decides.
    if (chosen && !chosen->isEmpty() && !account::isCoreSpecialProxyName(*chosen) && isDisplayName(proxies, *chosen))
        return chosen;
    if (fallbackToFirst && !proxies.isEmpty())
        return proxies.first().name;
    return std::nullopt;
}

std::optional<Proxy> selectedProxy(const QList<Proxy>& proxies, const std::optional<QString>& name)
{
    if (!name)
        return std::nullopt;
    for (const Proxy& p : proxies)
        if (p.name == *name)
            return p;
    return std::nullopt;
}

// The order matters: the notice flags build on currentPlan, active, usageRatio and daysLeft, so
// those have to be set first.
HomeFacts homeFacts(const HomeInputs& in, qint64 now)
{
    HomeFacts f;
    f.currentPlan = account::currentPlan(in.account, in.plans);
    f.active = account::hasActivePlan(in.account, now);
    // The test avoids dividing by zero and leaves the ratio at 0 without an allowance. The ratio
    // is not capped here, so use beyond the allowance exceeds 1.
    if (in.account && in.account->transferEnable > 0)
        f.usageRatio = double(in.account->upload + in.account->download) / double(in.account->transferEnable);
    f.canStartNewPeriod = tovraCanStartNewPeriod(in.account);
    // The threshold is inclusive: 50 up and 40 down of 100 give 0.9 and show the notice, given a
    // current plan and no dismissal.
    f.showResetNotice = f.currentPlan && f.usageRatio >= 0.9 && !in.resetNoticeDismissed;
    f.canCheckIn = f.active && !in.checkedInToday;
    // Once a check-in has started, the area stays even if the plan is not active, so it does not
    // depend on canCheckIn.
    f.showCheckInArea = f.active || in.checkInStarted;
    f.banned = in.account && in.account->banned;
    f.daysLeft = account::planDaysLeft(in.account ? in.account->expiredAt : std::nullopt, now);
    // Seven days left counts as expiring, eight does not; an unknown number of days does not
    // either.
    f.planExpiring = f.active && !account::isPlanExpired(in.account, now) && f.daysLeft && *f.daysLeft <= 7;
    f.showLoadingNotice = in.accountLoading;
    // Excludes loading, so this notice and the loading notice are not shown together and can share
    // a slot.
    f.showNoPlanNotice = !in.accountLoading && !f.active && !f.banned;
    f.resetSlotFilled = f.showResetNotice || f.showCheckInArea;
    return f;
}

HomeText homeStatusText(const HomeFacts& facts, const HomeInputs& in, const std::optional<Proxy>& selected, qint64 now)
{
    // The first match wins, so the order ranks the messages: a banned account is named as such
    // even while loading, and expiry is reported only once loading has ended.
    if (facts.active) {
        if (!selected)
            return {u"请选择节点"_s, u"Choose a node"_s};
        const QString label = shownNodeLabel(selected->name);
        return {label, label};
    }
    if (facts.banned)
        return {u"账号已被封禁"_s, u"Account suspended"_s};
    if (in.accountLoading)
        return {u"正在加载账号信息"_s, u"Loading account"_s};
    if (account::isPlanExpired(in.account, now))
        return {u"套餐已过期"_s, u"Plan expired"_s};
    return {u"请先购买套餐"_s, u"Buy a plan first"_s};
}

HomeNodeRow homeNodeRowValue(bool active, bool hasNodes, bool accountLoading, const std::optional<Proxy>& selected)
{
    if (active && hasNodes) {
        if (!selected)
            return {HomeTextKind::tx, {u"暂无节点"_s, u"No node"_s}};
        const QString label = shownNodeLabel(selected->name);
        return {HomeTextKind::none, {label, label}};
    }
    // An active plan without nodes invites an update, whether or not the account is loading. The
    // lx texts carry no English form, unlike the tx ones.
    if (active)
        return {HomeTextKind::lx, {u"点击更新节点"_s, {}}};
    if (accountLoading)
        return {HomeTextKind::tx, {u"正在同步节点"_s, u"Syncing nodes"_s}};
    return {HomeTextKind::lx, {u"购买套餐后可选择节点"_s, {}}};
}

int homeNoticeCount(const HomeFacts& f)
{
    // Loading and no-plan count as one slot, so the result lies between 0 and 4. A plan about to
    // expire plus a filled reset slot gives 2.
    return int(f.banned) + int(f.planExpiring) + int(f.showLoadingNotice || f.showNoPlanNotice)
           + int(f.resetSlotFilled);
}

double homeAvailableHeight(double height, double screenHeight)
{
    // Infinity and NaN both fall through to the screen: a height of 900 gives 720, one of 600
    // gives 520.
    if (std::isfinite(height))
        return height;
    return std::max(screenHeight - 180, 520.0);
}

bool isCompactHome(double availableHeight) { return availableHeight < 760; }

bool isVeryCompactHome(double availableHeight) { return availableHeight < 640; }

// Takes the smaller of a width-based and a height-based diameter. For 600 high, 400 wide, two
// notices and the chain on, reserved is 2 * 54 + 210 + 54 + 26 = 398. That leaves 202 by height
// against 272 by width, so the diameter is 202.
double connectButtonDiameter(const ConnectButtonSpace& space)
{
    const double h = homeAvailableHeight(space.height, space.screenHeight);
    const double contentWidth = std::min(space.width, 760.0);
    // Very compact implies compact, since 640 lies below 760; the sizes below rely on that
    // nesting.
    const bool compact = isCompactHome(h);
    const bool veryCompact = isVeryCompactHome(h);
    const bool narrow = space.width < 520;
    const double slot = narrow ? (veryCompact ? 54 : 62) : 60;
    double card = compact ? 154 : 168;
    if (space.chainEnabled)
        card += compact ? 56 : 64;
    const double foot = veryCompact ? 26 : 34;
    // The sections' own heights win when they are taller than their slots (a
    // notice that wraps to more lines): the button gives way, so that the
    // card's foot stays on the page.
    const double reserved =
        std::max(space.notices * slot + card + (compact ? 54 : 58) + foot, space.othersHeight + foot);
    // A narrow body gives the button a larger share of its width: 400 yields 272, while 600 yields
    // 252.
    const double byWidth =
        narrow ? std::clamp(contentWidth * 0.68, 236.0, 300.0) : std::clamp(contentWidth * 0.42, 230.0, 284.0);
    // The lower bound holds even when the reserved space exceeds the height, so the button keeps
    // at least 196 or 218 however little room is left.
    const double byHeight = std::clamp(h - reserved, veryCompact ? 196.0 : 218.0, narrow ? 300.0 : 284.0);
    return std::min(byWidth, byHeight);
}

} // namespace tovra::pages::home
