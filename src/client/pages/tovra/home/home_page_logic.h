#pragma once
// What the home page shows, derived from the shell's account data and the
// core's groups: which group is the node list and which node counts as
// selected (the chain's entry stands in for the chain's own selector), the
// status line, the notices that show and the connect button's diameter.
// Pure functions of their arguments; those that depend on the time take
// "now" in whole epoch seconds.
#include "gateway/gateway_records.h"
#include "models/group.h"
#include "models/proxy.h"
#include "profile_config/tovra_chain.h"

#include <QList>
#include <QString>

#include <optional>

namespace tovra::pages::home {

// Node names come from the service: what is shown of one is cut to this
// many characters before it is cleaned and laid out.
inline constexpr qsizetype maxShownNodeNameLength = 200;
// The label shown for a node name, cut first.
QString shownNodeLabel(const QString& name);

std::optional<Group> displayGroup(const QList<Group>& groups);
QList<Proxy> displayProxies(const std::optional<Group>& group);
// The name shown as selected. While the chain is in effect and its entry is
// among the display nodes: the entry, the node the core dials the exit
// through (the picker marks it and the chain panel names it), whatever the
// group holds. Otherwise the group's own selection, which is what the core
// uses then; with the chain switched on, the entry still stands for the
// chain's own selectors and for a name that is no display node. The core's
// built-in outbounds are never shown; else the first node (fallbackToFirst).
std::optional<QString> effectiveSelectedName(const QList<Proxy>& proxies, const std::optional<QString>& name,
                                             const TovraChainSettings& chain, bool chainInEffect,
                                             bool fallbackToFirst = true);
std::optional<Proxy> selectedProxy(const QList<Proxy>& proxies, const std::optional<QString>& name);

// The shell's values the page reads.
struct HomeInputs {
    std::optional<GatewayAccount> account;
    bool accountLoading = false;
    QList<GatewayPlan> plans;
    bool resetNoticeDismissed = false;
    bool checkedInToday = false;
    bool checkInStarted = false;
};

struct HomeFacts {
    std::optional<GatewayPlan> currentPlan;
    bool active = false;
    // (upload + download) / transferEnable; 0 without an allowance.
    double usageRatio = 0;
    bool canStartNewPeriod = false;
    bool showResetNotice = false;
    bool canCheckIn = false;
    bool showCheckInArea = false;
    bool banned = false;
    std::optional<qint64> daysLeft;
    bool planExpiring = false;
    bool showLoadingNotice = false;
    bool showNoPlanNotice = false;
    // The reset notice, else the check-in banner or the space it keeps.
    bool resetSlotFilled = false;
};

HomeFacts homeFacts(const HomeInputs& inputs, qint64 now);

// A text in Simplified Chinese with its English form.
struct HomeText {
    QString simplified;
    QString english;
    bool operator==(const HomeText&) const = default;
};

// The header's status line.
HomeText homeStatusText(const HomeFacts& facts, const HomeInputs& inputs, const std::optional<Proxy>& selected,
                        qint64 now);

// How the node row's value is translated.
enum class HomeTextKind { tx, lx, none };
struct HomeNodeRow {
    HomeTextKind kind = HomeTextKind::none;
    HomeText text;
    bool operator==(const HomeNodeRow&) const = default;
};
HomeNodeRow homeNodeRowValue(bool active, bool hasNodes, bool accountLoading, const std::optional<Proxy>& selected);

// The notices that take a slot above the button.
int homeNoticeCount(const HomeFacts& facts);

struct ConnectButtonSpace {
    // The body's available size; a height that is not finite is unbounded.
    double height = 0;
    double width = 0;
    double screenHeight = 0;
    int notices = 0;
    bool chainEnabled = false;
    // What the notices, the speed meter and the card take as laid out, with
    // the gaps between the sections; 0 when not known.
    double othersHeight = 0;
};
// The available height (the screen's less 180, at least 520, when unbounded).
double homeAvailableHeight(double height, double screenHeight);
bool isCompactHome(double availableHeight);
// Below 640: the smallest sizes and gaps.
bool isVeryCompactHome(double availableHeight);
double connectButtonDiameter(const ConnectButtonSpace& space);

} // namespace tovra::pages::home
