#pragma once
// How the shell shows the service's nodes: which group is the node list,
// which of its members are real nodes (not the chain's entries, the core's
// built-in outbounds or the lines of subscription information that services
// put into node lists), their cleaned names and a two-letter region code.
// Pure functions of their arguments.
#include "models/group.h"
#include "models/proxy.h"

#include <QList>
#include <QString>

#include <optional>

namespace tovra::pages::account {

// The name shown for every auto-select entry.
inline const QString autoSelectNodeName = QStringLiteral("自动选择");

// "DIRECT" or "REJECT", in any case and with blanks around.
bool isCoreSpecialProxyName(const QString& name);
// A line of subscription information (traffic left, expiry, the service's
// web site...) rather than a node.
bool isSubscriptionInfoName(const QString& name);
// A member that is a real node.
bool isTovraDisplayProxy(const Proxy& proxy);
// The group's members that are real nodes, in the core's order.
QList<Proxy> tovraDisplayProxies(const std::optional<Group>& group);
// Whether the group has a real node; stops at the first (a list of
// thousands is not built to be asked whether it is empty).
bool hasTovraDisplayProxy(const std::optional<Group>& group);
// GLOBAL when it has a real node, else the first group that has one, else
// GLOBAL or the first group; none for no groups.
std::optional<Group> tovraDisplayGroup(const QList<Group>& groups);

bool isAutoSelectNodeName(const QString& name);
// Without flags and emoji, a blank between Latin letters or digits and
// Chinese characters, blanks collapsed; every auto-select entry as
// autoSelectNodeName.
QString nodeName(const QString& raw);
// Any code point other than an ASCII letter (digits, blanks and punctuation
// count); false for the empty text.
bool hasNonAsciiLetter(const QString& text);
// Whether the region keyword stands in the lower-cased name: a keyword of
// one or two ASCII letters only as a token of its own ("hk" in "hk-01", not
// in "thk"), any other as a substring.
bool nodeRegionMatches(const QString& lowerName, const QString& keyword);
// The two-letter region of a node name, or a marker: "自" for auto-select,
// "故" for fallback, "节" when no region is found.
QString nodeRegionCode(const QString& name);
// The name shown in lists and buttons: region code, a blank and the cleaned
// name ("HK 香港 01"), or the cleaned name alone when there is no region.
QString nodeLabel(const QString& raw);

} // namespace tovra::pages::account
