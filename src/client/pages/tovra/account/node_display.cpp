/*
 * Decides which group and nodes the shell lists and how a node is labelled. One filter,
 * isTovraDisplayProxy, serves both the node list and the choice of group, so a group counts as
 * usable only if its list would show something. For a label, the raw name is first cleaned by
 * nodeName, then searched for a region by nodeRegionCode, and nodeLabel joins the two. No function
 * keeps state between calls apart from constant tables and compiled patterns.
 */
#include "pages/tovra/account/node_display.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace tovra::pages::account {

namespace {

// Entries of the exit chain that the service's configuration adds to groups.
const QString chainGroupEntry = u"_xg"_s;
const QString chainExitEntry = u"_xe"_s;

// Words of subscription-information lines, matched against the lower-cased
// name without whitespace.
const QStringList subscriptionInfoKeywords = {
    u"剩余流量"_s, u"套餐到期"_s, u"到期时间"_s, u"距离下次"_s, u"重置剩余"_s,     u"重置日"_s,           u"官网"_s,
    u"官方网站"_s, u"客服"_s,     u"网址"_s,     u"订阅链接"_s, u"subscription"_s, u"trafficremaining"_s, u"expire"_s,
    u"reset"_s,    u"official"_s, u"website"_s,
};

struct Region {
    QString code;
    QStringList keys;
};

// Searched in this order: the first row with a matching key wins.
const std::array<Region, 12>& regions()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::array<Region, 12> table = {{
        {u"HK"_s, {u"香港"_s, u"hong kong"_s, u"hk"_s}},
        {u"TW"_s, {u"台湾"_s, u"taiwan"_s, u"tw"_s}},
        {u"JP"_s, {u"日本"_s, u"japan"_s, u"jp"_s}},
        {u"SG"_s, {u"新加坡"_s, u"singapore"_s, u"sg"_s}},
        {u"US"_s, {u"美国"_s, u"united states"_s, u"usa"_s, u"us"_s}},
        {u"KR"_s, {u"韩国"_s, u"korea"_s, u"kr"_s}},
        {u"UK"_s, {u"英国"_s, u"united kingdom"_s, u"uk"_s, u"gb"_s}},
        {u"DE"_s, {u"德国"_s, u"germany"_s, u"de"_s}},
        {u"FR"_s, {u"法国"_s, u"france"_s, u"fr"_s}},
        {u"CA"_s, {u"加拿大"_s, u"canada"_s, u"ca"_s}},
        {u"AU"_s, {u"澳大利亚"_s, u"australia"_s, u"au"_s}},
        {u"CN"_s, {u"中国"_s, u"china"_s, u"cn"_s}},
    }};
    return table;
}

// These markers share nodeRegionCode's return value with the region codes; nodeLabel tells them
// apart by comparison, so no region may use one as its code.
const QString autoMarker = u"自"_s;
const QString fallbackMarker = u"故"_s;
const QString noRegionMarker = u"节"_s;

bool isAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isLowerAsciiLetter(QChar c) { return c >= u'a' && c <= u'z'; }

// The text without the characters `drop` names.
template <class Drop>
QString without(const QString& text, Drop drop)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!drop(c))
            out.append(c);
    return out;
}

// Flags (regional-indicator letters), emoji and pictographic symbols, and
// the joiners and variation selector that glue them together.
bool isDecoration(char32_t c)
{
    return (c >= 0x1F1E6 && c <= 0x1F1FF) || c == 0xFE0F || c == 0x200D || (c >= 0x1F000 && c <= 0x1FAFF)
           || (c >= 0x2600 && c <= 0x27BF);
}

// A keyword of one or two ASCII letters stands in the name only where no
// other ASCII letter touches it on either side.
bool containsToken(const QString& name, const QString& token)
{
    // The search resumes one character after a rejected hit: in "husk us" the "us" at 1 is touched
    // by "h", and the one at 5 stands alone and matches. Digits do not count as letters, so "hk01"
    // holds "hk".
    for (qsizetype at = name.indexOf(token); at >= 0; at = name.indexOf(token, at + 1)) {
        const qsizetype end = at + token.size();
        if ((at == 0 || !isLowerAsciiLetter(name[at - 1])) && (end == name.size() || !isLowerAsciiLetter(name[end])))
            return true;
    }
    return false;
}

bool isShortAsciiWord(const QString& keyword)
{
    // Longer keywords such as "usa", and Chinese ones of two characters, are left to the plain
    // substring search.
    if (keyword.isEmpty() || keyword.size() > 2)
        return false;
    for (QChar c : keyword)
        if (!isLowerAsciiLetter(c))
            return false;
    return true;
}

} // namespace

bool isCoreSpecialProxyName(const QString& name)
{
    const QString upper = name.trimmed().toUpper();
    return upper == u"DIRECT" || upper == u"REJECT";
}

bool isSubscriptionInfoName(const QString& name)
{
    // Dropping whitespace lets one keyword cover spaced forms: "Traffic Remaining: 5 GB" becomes
    // "trafficremaining:5gb".
    const QString compact = without(name.toLower(), [](QChar c) { return c.isSpace(); });
    for (const QString& keyword : subscriptionInfoKeywords)
        if (compact.contains(keyword))
            return true;
    return false;
}

bool isTovraDisplayProxy(const Proxy& proxy)
{
    return proxy.name != chainGroupEntry && proxy.name != chainExitEntry && !isCoreSpecialProxyName(proxy.name)
           && !isSubscriptionInfoName(proxy.name);
}

QList<Proxy> tovraDisplayProxies(const std::optional<Group>& group)
{
    QList<Proxy> shown;
    if (!group)
        return shown;
    // Room for all at once: growing a list of thousands of nodes step by step
    // copies it over and over, on the UI thread while the home page is built.
    shown.reserve(group->all.size());
    for (const Proxy& proxy : group->all)
        if (isTovraDisplayProxy(proxy))
            shown.append(proxy);
    return shown;
}

bool hasTovraDisplayProxy(const std::optional<Group>& group)
{
    return group && std::any_of(group->all.begin(), group->all.end(), isTovraDisplayProxy);
}

std::optional<Group> tovraDisplayGroup(const QList<Group>& groups)
{
    if (groups.isEmpty())
        return std::nullopt;
    const auto global =
        std::find_if(groups.cbegin(), groups.cend(), [](const Group& g) { return g.name == u"GLOBAL"; });
    // A GLOBAL holding only special or information entries is passed over here, so that a later
    // group with a real node can win.
    if (global != groups.cend() && hasTovraDisplayProxy(*global))
        return *global;
    for (const Group& group : groups)
        if (hasTovraDisplayProxy(group))
            return group;
    // No group has a node to show, so the caller gets one whose filtered list is empty; first() is
    // valid because the empty list returned earlier.
    return global != groups.cend() ? *global : groups.first();
}

bool isAutoSelectNodeName(const QString& name)
{
    const QString compact =
        without(name.trimmed().toLower(), [](QChar c) { return c.isSpace() || c == u'_' || c == u'-'; });
    // Compared as a whole, not searched: "Auto-Select" becomes "autoselect" and matches, while
    // "auto hk" does not and keeps its own name.
    return compact == u"auto" || compact == u"autoselect" || compact == autoSelectNodeName;
}

QString nodeName(const QString& raw)
{
    if (isAutoSelectNodeName(raw))
        return autoSelectNodeName;
    QString kept;
    kept.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        char32_t c = raw[i].unicode();
        qsizetype width = 1;
        // Flag letters and most emoji take two UTF-16 units, so a pair is joined before the range
        // test and kept or dropped as one. An unpaired surrogate is tested as it is and kept.
        if (raw[i].isHighSurrogate() && i + 1 < raw.size() && raw[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(raw[i], raw[i + 1]);
            width = 2;
        }
        if (!isDecoration(c))
            kept.append(QStringView(raw).mid(i, width));
        i += width - 1;
    }
    // Two passes, because one Chinese character may need a blank on both sides: "A港1" becomes "A
    // 港1", then "A 港 1".
    static const QRegularExpression latinThenHan(u"([A-Za-z0-9])([\\x{4e00}-\\x{9fff}])"_s);
    static const QRegularExpression hanThenLatin(u"([\\x{4e00}-\\x{9fff}])([A-Za-z0-9])"_s);
    kept.replace(latinThenHan, u"\\1 \\2"_s);
    kept.replace(hanThenLatin, u"\\1 \\2"_s);
    kept = kept.simplified();
    // Asked again after cleaning, since an emoji in front of "Auto" makes the first check fail.
    return isAutoSelectNodeName(kept) ? autoSelectNodeName : kept;
}

bool hasNonAsciiLetter(const QString& text)
{
    for (QChar c : text)
        if (!isAsciiLetter(c.unicode()))
            return true;
    return false;
}

bool nodeRegionMatches(const QString& lowerName, const QString& keyword)
{
    // Lower-cased before the length test, which accepts only lower-case letters; "HK" would
    // otherwise be searched as a substring.
    const QString key = keyword.toLower();
    return isShortAsciiWord(key) ? containsToken(lowerName, key) : lowerName.contains(key);
}

QString nodeRegionCode(const QString& name)
{
    const QString lower = name.toLower();
    // Tested before the regions, so "auto hk" gets the auto marker and not HK.
    if (lower.contains(u"自动"_s) || lower.contains(u"auto"_s))
        return autoMarker;
    if (lower.contains(u"故障"_s) || lower.contains(u"fallback"_s))
        return fallbackMarker;
    for (const Region& region : regions())
        for (const QString& key : region.keys)
            if (nodeRegionMatches(lower, key))
                return region.code;
    return noRegionMarker;
}

QString nodeLabel(const QString& raw)
{
    // A Hong Kong flag followed by "香港01" is cleaned to "香港 01", found as HK and shown as "HK 香港
    // 01".
    const QString name = nodeName(raw);
    const QString code = nodeRegionCode(name);
    if (code == autoMarker || code == fallbackMarker || code == noRegionMarker)
        return name;
    return code + u' ' + name;
}

} // namespace tovra::pages::account
