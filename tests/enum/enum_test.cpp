/*
 * Pins the mapping between enum values and their outside forms: texts, configuration spellings,
 * JSON numbers and window widths. Most parsers are tried in both directions or with refused input,
 * because a changed spelling or number would break what is exchanged or stored.
 */
#include "enum/enum.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

TEST(Enum, TextsNamesAndDiagnostics)
{
    // The text need not match the enumerator: fakeIp has a hyphen, close is empty, and delete_
    // drops the underscore that keeps it clear of the C++ keyword.
    EXPECT_EQ(enumText(DnsMode::fakeIp), "fake-ip");
    EXPECT_EQ(enumFromText<DnsMode>("fake-ip"), DnsMode::fakeIp);
    EXPECT_EQ(enumText(ExternalControllerStatus::close), "");
    EXPECT_EQ(enumText(ChipType::delete_), "delete");
    EXPECT_EQ(enumDiagnostic(GroupType::URLTest), QStringLiteral("GroupType.URLTest"));
    // Adding or removing an enumerator fails here until the count is changed too.
    EXPECT_EQ(EnumMeta<ActionMethod>::size, 41u);
    EXPECT_EQ(enumText(ActionMethod::getCurrentProfileName), "getCurrentProfileName");
    EXPECT_EQ(EnumMeta<RuleAction>::size, 33u);
    EXPECT_EQ(static_cast<int>(CoreEventType::crash), 4);
}

TEST(Enum, UnknownTextFailsWithTheTable)
{
    try {
        enumFromText<Mode>("x");
        // Reached only if nothing was thrown, so a silent fallback value fails the test.
        FAIL();
    } catch (const JsonReadError& e) {
        EXPECT_STREQ(e.what(), "`x` is not one of the supported values: rule, global, direct");
    }
}

TEST(Enum, GroupTypeParseIgnoresCase)
{
    // Case and the hyphen don't matter, so URL-TEST and UrlTest give the same type; an underscore
    // is refused below.
    const std::pair<const char*, GroupType> accepted[] = {
        {"select", GroupType::Selector},          {"Selector", GroupType::Selector},
        {"URL-TEST", GroupType::URLTest},         {"UrlTest", GroupType::URLTest},
        {"fallback", GroupType::Fallback},        {"LoadBalance", GroupType::LoadBalance},
        {"load-balance", GroupType::LoadBalance}, {"RELAY", GroupType::Relay}};
    for (const auto& [text, type] : accepted)
        EXPECT_EQ(parseGroupType(QString::fromLatin1(text)), type) << text;
    for (const char* bad : {"", "url_test", "load_balance", "direct"})
        EXPECT_THROW(parseGroupType(QString::fromLatin1(bad)), JsonReadError) << bad;
    EXPECT_EQ(groupTypeValueList(), (QStringList{"Selector", "URLTest", "Fallback", "LoadBalance", "Relay"}));
    EXPECT_TRUE(isComputedSelected(GroupType::Fallback));
    EXPECT_FALSE(isComputedSelected(GroupType::Selector));
}

TEST(Enum, RuleActionSpellings)
{
    EXPECT_EQ(enumText(RuleAction::IP_CIDR6), "IP_CIDR6");
    // The configuration spelling has hyphens where the enumerator has underscores. Reading it back
    // is exact, so lower case or an underscore gives no value, unlike the group type parser.
    EXPECT_EQ(ruleActionConfigText(RuleAction::IP_CIDR6), QStringLiteral("IP-CIDR6"));
    EXPECT_EQ(ruleActionFromConfigText(QStringLiteral("DOMAIN-SUFFIX")), RuleAction::DOMAIN_SUFFIX);
    EXPECT_FALSE(ruleActionFromConfigText(QStringLiteral("domain-suffix")));
    EXPECT_FALSE(ruleActionFromConfigText(QStringLiteral("DOMAIN_SUFFIX")));
    EXPECT_TRUE(hasParams(RuleAction::RULE_SET));
    EXPECT_FALSE(hasParams(RuleAction::DOMAIN));
}

TEST(Enum, ResultTypeIsANumberOnTheWire)
{
    EXPECT_EQ(JsonCodec<ResultType>::read(Json(0)), ResultType::success);
    EXPECT_EQ(JsonCodec<ResultType>::read(Json(-1)), ResultType::error);
    EXPECT_EQ(JsonCodec<ResultType>::write(ResultType::error), Json(-1));
    // The text "0" is refused although the number 0 is success, and 1 is refused because no result
    // has that number.
    EXPECT_THROW(JsonCodec<ResultType>::read(Json("0")), JsonReadError);
    EXPECT_THROW(JsonCodec<ResultType>::read(Json(1)), JsonReadError);
}

TEST(Enum, ViewModeByWidth)
{
    // 600 is the last mobile width and 601 the first laptop one.
    EXPECT_EQ(viewModeForWidth(600), ViewMode::mobile);
    EXPECT_EQ(viewModeForWidth(601), ViewMode::laptop);
    EXPECT_EQ(viewModeForWidth(841), ViewMode::desktop);
}

} // namespace
} // namespace tovra
