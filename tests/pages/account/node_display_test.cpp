// Which of the service's nodes the shell shows, and under which names.
#include "pages/tovra/account/node_display.h"

#include "pages/common/core_groups.h"

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::account;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// Runs the functions that clean, label, classify and hide node names over tables of raw names, and
// the one that picks the shown group over lists of groups. The functions from text to text share
// one row type and one loop; the others have their own tables. A label is the cleaned name with a
// region code before it where one is found, so the label, name and region tables have to agree
// when a rule changes. The last test runs three of the functions on one very long name.
QStringList names(const QList<Proxy>& proxies)
{
    QStringList out;
    for (const Proxy& p : proxies)
        out.append(p.name);
    return out;
}

struct TextCase {
    QString input;
    QString expected;
};

// Each input through the function gives its expected text.
template <std::size_t N>
void expectTexts(const TextCase (&cases)[N], QString (*fn)(const QString&))
{
    // The array comes by reference, so N is deduced and a new row runs without a count to update.
    // A mismatch does not stop the loop, and the input in the message tells which row failed.
    for (const TextCase& c : cases)
        EXPECT_EQ(fn(c.input), c.expected) << c.input.toStdString();
}

} // namespace

TEST(NodeDisplayTest, LabelsCarryTheRegionOfTheCleanedName)
{
    // For "🇭🇰 香港01" the flag goes, a blank parts 香港 from 01, and HK is put before the result. A
    // name without a region, such as "Node 7", gets no code at all, not the placeholder 节 that
    // nodeRegionCode gives. The code can differ from the matched key: "gb london" gives UK.
    const TextCase cases[] = {
        {u"🇭🇰 香港01"_s, u"HK 香港 01"_s},
        {u"US-01"_s, u"US US-01"_s},
        {u"Auto"_s, u"自动选择"_s},
        {u" auto_select "_s, u"自动选择"_s},
        {u"AUTO - Select"_s, u"自动选择"_s},
        {u"Russia 01"_s, u"Russia 01"_s},                   // "us" inside a word is no token
        {u"香港 自动"_s, u"香港 自动"_s},                   // auto-select marker: no code
        {u"Hong Kong 故障转移"_s, u"Hong Kong 故障转移"_s}, // fallback marker
        {u"🇯🇵日本🗾Tokyo"_s, u"JP 日本 Tokyo"_s},
        {u"🇺🇸  美国\t洛杉矶  02 ⚡️"_s, u"US 美国 洛杉矶 02"_s},
        {u"HK-us-01"_s, u"HK HK-us-01"_s}, // the first row of the table wins
        {u"gb london"_s, u"UK gb london"_s},
        {u"🇸🇬"_s, QString()}, // only a flag: nothing left
        {u"😀🚀"_s, QString()},
        {u"Node 7"_s, u"Node 7"_s},
    };
    expectTexts(cases, &nodeLabel);
}

TEST(NodeDisplayTest, NamesLoseDecorationsAndGainBlanksBetweenScripts)
{
    // In "a中b" the middle character belongs to two boundaries, so both sides need their blank.
    // Latin letters and digits count as one side: "IPLC01" stays whole. Unlike nodeLabel, no
    // region code is added.
    const TextCase cases[] = {
        {u"🇭🇰香港IPLC01"_s, u"香港 IPLC01"_s},
        {u"a中b"_s, u"a 中 b"_s},
        {u"1中2中"_s, u"1 中 2 中"_s},
        {u"x\u200Dy\uFE0Fz"_s, u"xyz"_s},           // joiner and variation selector dropped
        {u"☀️sun ✈ plane"_s, u"sun plane"_s}, // symbols U+2600..U+27BF
        {u"𝐀𝐁 node"_s, u"𝐀𝐁 node"_s},               // other astral characters stay
        {u"  many   blanks\t\there  "_s, u"many blanks here"_s},
        {u"🇺🇸 auto"_s, u"自动选择"_s}, // auto-select once cleaned
        {u"自动 选择"_s, u"自动选择"_s},
        {QString(QChar(0xD83D)), QString(QChar(0xD83D))}, // a lone surrogate is kept as it is
    };
    expectTexts(cases, &nodeName);
}

TEST(NodeDisplayTest, RegionCodesMatchShortKeysOnlyAsTokens)
{
    // A short key needs a non-letter or the end of the name on each side: "hk01" and "node.jp"
    // match, "hkg" and "thk" do not. Auto-select and fallback markers come before the regions and
    // count inside a word too, so "autobahn de" gives 自 although "de" stands alone.
    const TextCase cases[] = {
        {u"canada-toronto"_s, u"CA"_s},
        {u"deutschland"_s, u"节"_s}, // "de" followed by a letter
        {u"australia"_s, u"AU"_s},
        {u"hk01"_s, u"HK"_s},
        {u"hk-02"_s, u"HK"_s},
        {u"HK"_s, u"HK"_s},
        {u"hkg"_s, u"节"_s},
        {u"thk"_s, u"节"_s},
        {u"node.jp"_s, u"JP"_s},
        {u"usa east"_s, u"US"_s},
        {u"United Kingdom"_s, u"UK"_s},
        {u"中国香港"_s, u"HK"_s}, // table order: HK before CN
        {u"autobahn de"_s, u"自"_s},
        {u"Fallback us"_s, u"故"_s},
        {u""_s, u"节"_s},
    };
    expectTexts(cases, &nodeRegionCode);

    struct Match {
        QString name;
        QString key;
        bool expected;
    };
    // The token rule binds keys like "hk", in either case, and a Chinese character beside them is
    // a boundary. Longer keys and keys with punctuation match anywhere: "hong kong" is found in
    // "hong kongx", and "u-" in "u-s" although a letter follows.
    for (const Match& m :
         {Match{u"x-hk"_s, u"HK"_s, true}, Match{u"hk9"_s, u"hk"_s, true}, Match{u"ahk"_s, u"hk"_s, false},
          Match{u"香港hk"_s, u"hk"_s, true}, Match{u"a.b"_s, u"."_s, true},
          Match{u"hong kongx"_s, u"hong kong"_s, true}, Match{u"u-s"_s, u"u-"_s, true}}) {
        SCOPED_TRACE((m.name + u" / "_s + m.key).toStdString());
        EXPECT_EQ(nodeRegionMatches(m.name, m.key), m.expected);
    }
}

TEST(NodeDisplayTest, OnlyRealNodesAreShown)
{
    // Of thirteen entries three stay, in the group's order. The underscore names are compared with
    // their case, so "_xg" is hidden and "_XG" shown, while DIRECT and REJECT are matched in
    // either case and with blanks around them.
    const Group g =
        group(u"Proxy"_s, {u"香港 01"_s, u"_xg"_s, u"_XG"_s, u"_xe"_s, u" direct "_s, u"REJECT"_s, u"Presetting 01"_s,
                           u"Traffic Remaining: 10 GB"_s, u"剩余流量：10G"_s, u"套餐 到期：2026-01-01"_s,
                           u"官网 example.com"_s, u"Expire soon"_s, u"日本 02"_s});
    EXPECT_EQ(names(tovraDisplayProxies(g)), (QStringList{u"香港 01"_s, u"_XG"_s, u"日本 02"_s}));
    EXPECT_TRUE(tovraDisplayProxies(std::nullopt).isEmpty());

    // Either test is enough to hide a name. A core name must match as a whole, which keeps
    // "direct-hk" visible; a subscription word is found even with blanks inside it.
    for (const auto& [name, hidden] : {std::pair{u"DIRECT"_s, true}, std::pair{u"direct-hk"_s, false},
                                       std::pair{u"Sub scrip tion"_s, true}, std::pair{u"WebSite"_s, true}})
        EXPECT_EQ(isCoreSpecialProxyName(name) || isSubscriptionInfoName(name), hidden) << name.toStdString();
}

TEST(NodeDisplayTest, TheShownGroupIsGlobalWhenItHasRealNodes)
{
    const Group pseudoGlobal = group(u"GLOBAL"_s, {u"DIRECT"_s, u"REJECT"_s, u"_xg"_s});
    const Group realGlobal = group(u"GLOBAL"_s, {u"DIRECT"_s, u"美国 01"_s});
    const Group empty = group(u"Empty"_s, {u"剩余流量 1G"_s});
    const Group nodes = group(u"Nodes"_s, {u"香港 01"_s, u"日本 01"_s});
    const Group more = group(u"More"_s, {u"新加坡 01"_s});
    struct Case {
        const char* what;
        QList<Group> groups;
        std::optional<QString> shown;
    };
    // The order of choice is GLOBAL with a real node, then the first group that has one, then
    // GLOBAL regardless, then the first group. With no groups there is no answer.
    const Case cases[] = {
        {"no groups", {}, std::nullopt},
        {"GLOBAL with a real node, even when not first", {nodes, realGlobal}, u"GLOBAL"_s},
        {"GLOBAL without real nodes gives way", {pseudoGlobal, empty, nodes, more}, u"Nodes"_s},
        {"none has a real node: GLOBAL", {empty, pseudoGlobal}, u"GLOBAL"_s},
        {"none has a real node, no GLOBAL: the first", {empty, group(u"Other"_s, {})}, u"Empty"_s},
        {"global in lower case is just a group", {group(u"global"_s, {u"DIRECT"_s}), empty}, u"global"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<Group> shown = tovraDisplayGroup(c.groups);
        EXPECT_EQ(shown ? std::optional(shown->name) : std::nullopt, c.shown);
    }
}

TEST(NodeDisplayTest, AutoSelectNamesAndLetterTests)
{
    // Blanks, hyphens and underscores are ignored, and what is left must be the whole name: "
    // AUTO__select " passes, "autos" does not.
    for (const auto& [name, expected] :
         {std::pair{u"auto"_s, true}, std::pair{u"Auto-Select"_s, true}, std::pair{u" AUTO__select "_s, true},
          std::pair{u"自动选择"_s, true}, std::pair{u"自动 - 选择"_s, true}, std::pair{u"autos"_s, false},
          std::pair{u"auto select 2"_s, false}, std::pair{u""_s, false}})
        EXPECT_EQ(isAutoSelectNodeName(name), expected) << name.toStdString();

    // True as soon as one character is not an ASCII letter, so digits and blanks count as well.
    // Empty text has no such character and gives false.
    for (const auto& [text, expected] :
         {std::pair{u""_s, false}, std::pair{u"abcXYZ"_s, false}, std::pair{u"abc1"_s, true}, std::pair{u"a b"_s, true},
          std::pair{u"香港"_s, true}, std::pair{u"😀"_s, true}})
        EXPECT_EQ(hasNonAsciiLetter(text), expected) << text.toStdString();
}

TEST(NodeDisplayTest, LongAndHostileNamesAreHandledInLinearTime)
{
    // A name from a downloaded profile can be anything; a megabyte of
    // alternating scripts and near-tokens must neither crash nor crawl.
    QString name;
    // Each round adds 7 UTF-16 units, 4 of them for the flag, which makes 700,000 units.
    for (int i = 0; i < 100000; ++i)
        name += u"h中k🇭🇰"_s;
    // A removed flag leaves no blank behind, so k meets the next h directly. That gives "kh",
    // never the token "hk", and the label gets no code.
    EXPECT_EQ(nodeLabel(name), u"h 中 k"_s.repeated(100000));
    EXPECT_EQ(nodeRegionCode(name), u"节"_s);
    EXPECT_FALSE(isSubscriptionInfoName(name));
}
