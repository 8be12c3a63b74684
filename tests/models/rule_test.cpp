/*
 * Describes how a routing rule line is split into fields and put together again, and how rules are
 * stored, ordered and linked to profiles. Parsing is lenient about spaces and unknown kinds but
 * throws when fewer than two usable parts remain. rawValue() gives a normalised line, so it can
 * differ from the input in spacing, option order and dropped parts. Order keys are strings
 * compared as text, and the link tests show that such a key is no part of a link's identity.
 */
#include "models/profile_rule_link.h"
#include "models/rule.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

// One rule line with the fields expected from parsing it; raw is the line that rawValue() must
// give back, which need not equal the input.
struct ParseCase {
    const char* line;
    RuleAction action;
    std::optional<QString> content, target, provider, subRule;
    bool noResolve, src;
    const char* raw;
};

TEST(Rule, ParseAndWriteBack)
{
    const auto none = std::optional<QString>();
    // After the options are taken out, the first part is the kind, the second the content and the
    // last the target, so x,y in the IP-CIDR6 row vanish. Empty parts are dropped before trimming:
    // "DOMAIN,,DIRECT" leaves two parts and DIRECT serves as content and target, while the blank
    // in "DOMAIN, ,DIRECT" stays as empty content. An unknown kind or one in the wrong case
    // becomes DOMAIN. Options count only as whole parts, and writing puts src before no-resolve; a
    // DOMAIN rule keeps both flags but writes neither.
    const ParseCase cases[] = {
        {"DOMAIN-SUFFIX,example.com,GLOBAL", RuleAction::DOMAIN_SUFFIX, "example.com", "GLOBAL", none, none, false,
         false, "DOMAIN-SUFFIX,example.com,GLOBAL"},
        {"IP-CIDR,1.2.3.0/24,DIRECT,no-resolve", RuleAction::IP_CIDR, "1.2.3.0/24", "DIRECT", none, none, true, false,
         "IP-CIDR,1.2.3.0/24,DIRECT,no-resolve"},
        {"IP-CIDR , 1.2.3.0/24 , DIRECT , no-resolve", RuleAction::IP_CIDR, "1.2.3.0/24", "DIRECT", none, none, true,
         false, "IP-CIDR,1.2.3.0/24,DIRECT,no-resolve"},
        {"IP-CIDR, 1.2.3.0/24 , DIRECT, no-resolve, src", RuleAction::IP_CIDR, "1.2.3.0/24", "DIRECT", none, none, true,
         true, "IP-CIDR,1.2.3.0/24,DIRECT,src,no-resolve"},
        {"DOMAIN,src.no-resolve.com,DIRECT", RuleAction::DOMAIN, "src.no-resolve.com", "DIRECT", none, none, false,
         false, "DOMAIN,src.no-resolve.com,DIRECT"},
        {"RULE-SET,ads,REJECT,src", RuleAction::RULE_SET, none, "REJECT", "ads", none, false, true,
         "RULE-SET,ads,REJECT,src"},
        {"SUB-RULE,(NETWORK,tcp),sub1", RuleAction::SUB_RULE, "(NETWORK", none, none, "sub1", false, false,
         "SUB-RULE,(NETWORK,sub1"},
        {"domain-suffix,example.com,DIRECT", RuleAction::DOMAIN, "example.com", "DIRECT", none, none, false, false,
         "DOMAIN,example.com,DIRECT"},
        {"DOMAIN_SUFFIX,example.com,DIRECT", RuleAction::DOMAIN, "example.com", "DIRECT", none, none, false, false,
         "DOMAIN,example.com,DIRECT"},
        {"DOMAIN,,DIRECT", RuleAction::DOMAIN, "DIRECT", "DIRECT", none, none, false, false, "DOMAIN,DIRECT,DIRECT"},
        {"DOMAIN, ,DIRECT", RuleAction::DOMAIN, "", "DIRECT", none, none, false, false, "DOMAIN,,DIRECT"},
        {"", RuleAction::DOMAIN, none, "DIRECT", none, none, false, false, "DOMAIN,DIRECT"},
        {"GEOIP,CN,DIRECT,src", RuleAction::GEOIP, "CN", "DIRECT", none, none, false, true, "GEOIP,CN,DIRECT,src"},
        {"DOMAIN,a.com,DIRECT,src,no-resolve", RuleAction::DOMAIN, "a.com", "DIRECT", none, none, true, true,
         "DOMAIN,a.com,DIRECT"},
        {"MATCH,DIRECT", RuleAction::MATCH, "DIRECT", "DIRECT", none, none, false, false, "MATCH,DIRECT"},
        {"IP-CIDR6,::1/128,x,y,PROXY", RuleAction::IP_CIDR6, "::1/128", "PROXY", none, none, false, false,
         "IP-CIDR6,::1/128,PROXY"},
    };
    for (const auto& c : cases) {
        // Adds the line to the report of any failure below, since all rows run through the same
        // checks.
        SCOPED_TRACE(c.line);
        const Rule r = Rule::parse(QString::fromUtf8(c.line), 9);
        EXPECT_EQ(r.id, 9);
        EXPECT_EQ(r.ruleAction, c.action);
        EXPECT_EQ(r.content, c.content);
        EXPECT_EQ(r.ruleTarget, c.target);
        EXPECT_EQ(r.ruleProvider, c.provider);
        EXPECT_EQ(r.subRule, c.subRule);
        EXPECT_EQ(r.noResolve, c.noResolve);
        EXPECT_EQ(r.src, c.src);
        EXPECT_FALSE(r.order.has_value());
        EXPECT_EQ(r.rawValue(), QString::fromUtf8(c.raw));
    }
}

TEST(Rule, LinesWithoutKindAndTargetFail)
{
    // Options and empty parts do not count: "DOMAIN,src" is left with DOMAIN alone, and ",,," with
    // nothing. A wholly empty line is the exception and gives the default rule, as the table above
    // shows.
    for (const char* line : {"MATCH", ",", "no-resolve", "src,no-resolve", ",,,", "DOMAIN,src"})
        EXPECT_THROW(Rule::parse(QString::fromUtf8(line)), std::invalid_argument) << line;
}

TEST(Rule, FreshIdsWhenNoneIsGiven)
{
    const Rule a = Rule::parse(QString());
    const Rule b = Rule::parse(QStringLiteral("MATCH,DIRECT"));
    EXPECT_NE(a.id, b.id);
    // The shift and mask pick out bits 12 to 21 of the generated id, which must hold 1.
    EXPECT_EQ((a.id >> 12) & 0x3FF, 1);
}

TEST(Rule, MatchWithoutTargetWritesTheKeywordAlone)
{
    Rule r;
    r.ruleAction = RuleAction::MATCH;
    EXPECT_EQ(r.rawValue(), QStringLiteral("MATCH"));
}

TEST(Rule, JsonFormUsesTheValueName)
{
    const Rule r = Rule::parse(QStringLiteral("IP-CIDR6,::1/128,DIRECT"), 5);
    // JSON uses the enum's own name with an underscore, IP_CIDR6, whereas rawValue() writes the
    // hyphenated form. The two literals are joined by the compiler into one string.
    EXPECT_EQ(toJson(r).dump(),
              R"({"id":5,"ruleAction":"IP_CIDR6","content":"::1/128","ruleTarget":"DIRECT","ruleProvider":null,)"
              R"("subRule":null,"noResolve":false,"src":false,"order":null})");
    EXPECT_EQ(toString(r),
              QStringLiteral("Rule(id: 5, ruleAction: RuleAction.IP_CIDR6, content: ::1/128, ruleTarget: "
                             "DIRECT, ruleProvider: null, subRule: null, noResolve: false, src: false, order: null)"));
}

TEST(Rule, AutoOrderKeepsAKeyOrMakesOneBeforeTheFirst)
{
    Rule r = Rule::parse(QStringLiteral("DOMAIN,a.com,DIRECT"), 1);
    r.order = QStringLiteral("a3");
    // An existing key is kept even though a3 sorts after the given first key a0.
    EXPECT_EQ(r.autoOrder(QStringLiteral("a0")), r);

    // An order that is present but empty counts as no key, so a new one is made that sorts before
    // a0.
    r.order = QString();
    const Rule keyed = r.autoOrder(QStringLiteral("a0"));
    ASSERT_TRUE(keyed.order);
    EXPECT_LT(*keyed.order, QStringLiteral("a0"));
    // Putting the old order back shows that autoOrder changed nothing else.
    Rule same = keyed;
    same.order = r.order;
    EXPECT_EQ(same, r);

    r.order.reset();
    // With no first key to sort before, the sequence starts at a0.
    EXPECT_EQ(r.autoOrder(std::nullopt).order, QStringLiteral("a0"));
}

TEST(ProfileRuleLink, KeyJoinsThePresentParts)
{
    struct Case {
        std::optional<qint64> profileId;
        std::optional<RuleScene> scene;
        const char* key;
    };
    // Missing parts are left out together with their underscore, so no key starts or ends with
    // one: without a profile the custom row gives "7_custom".
    const Case cases[] = {
        {std::nullopt, std::nullopt, "7"},
        {5, RuleScene::added, "5_7_added"},
        {5, RuleScene::disabled, "5_7_disabled"},
        {5, std::nullopt, "5_7"},
        {std::nullopt, RuleScene::custom, "7_custom"},
    };
    for (const auto& c : cases) {
        ProfileRuleLink link{c.profileId, 7, c.scene, QStringLiteral("a0")};
        EXPECT_EQ(link.key(), QString::fromUtf8(c.key));
    }
    ProfileRuleLink a{5, 7, RuleScene::added, QStringLiteral("a0")};
    ProfileRuleLink b = a;
    b.order = QStringLiteral("a1");
    // Changing the order leaves the key alone but makes the records unequal, so a moved link can
    // still be found under its old key.
    EXPECT_EQ(a.key(), b.key());
    EXPECT_NE(a, b);
}

} // namespace
} // namespace tovra
