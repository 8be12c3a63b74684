// How stored rules read: policy labels and colours, what a rule matches, the
// explaining sentence, and the values QML gets, for tidy and hostile rules.
#include "pages/tovra/settings/rules/rule_display.h"
#include "pages/tovra/settings/rules/rule_views.h"

#include "pages/brand/text_contexts.h"

#include <QColor>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::brand;
using namespace tovra::pages::settings;
using namespace tovra::test::contexts;
using namespace Qt::StringLiterals;

namespace {

// The top byte of each value is the alpha, here 0xFF for opaque. It takes part in QColor's
// comparison, so an expected colour written without it would not equal the one under test. Accent
// has two roles below: it is the colour of the fixed GLOBAL policy and the fallback for every
// target that is not a fixed policy, down to an empty one.
const QColor green = QColor::fromRgba(0xFF1FC59A);
const QColor red = QColor::fromRgba(0xFFE5484D);
const QColor accent = QColor::fromRgba(0xFF17C48B);

// Sets the fields directly instead of going through Rule::parse, so a test can combine a type with
// missing content or a missing target as it likes. Pass std::nullopt for a part that is absent; an
// empty string would be a present but empty part. The provider and the sub-rule keep their
// defaults, so tests of RULE_SET and SUB_RULE fill them in afterwards.
Rule ruleOf(RuleAction action, std::optional<QString> content, std::optional<QString> target)
{
    Rule rule;
    rule.id = 42;
    rule.ruleAction = action;
    rule.content = std::move(content);
    rule.ruleTarget = std::move(target);
    return rule;
}

TEST(RuleTargets, FixedPoliciesInAnyCaseGetTheirLabelAndColourOthersStayAsWritten)
{
    // One target with its expected label in the three languages and one colour, since the colour
    // does not depend on the language.
    struct Case {
        QString target;
        QString simplified, english, traditional;
        QColor colour;
    };
    const Case cases[] = {
        {u"DIRECT"_s, u"直连"_s, u"Direct"_s, u"直連"_s, green},
        {u"direct"_s, u"直连"_s, u"Direct"_s, u"直連"_s, green},
        {u"reject"_s, u"拒绝"_s, u"Reject"_s, u"拒絕"_s, red},
        {u"Global"_s, u"代理"_s, u"Proxy"_s, u"代理"_s, accent},
        {u"MyGroup"_s, u"MyGroup"_s, u"MyGroup"_s, u"MyGroup"_s, accent}, // not upper-cased
        {u"代理组"_s, u"代理组"_s, u"代理组"_s, u"代理组"_s, accent},     // a group name is no dictionary text
        {u"-"_s, u"-"_s, u"-"_s, u"-"_s, accent},
        {u" DIRECT"_s, u" DIRECT"_s, u" DIRECT"_s, u" DIRECT"_s, accent}, // compared as given
        {QString(), QString(), QString(), QString(), accent},
    };
    // Each target is also the failure message, so the null QString fails with an empty name.
    // QString compares null and empty as equal, so that row requires a label without text and does
    // not tell the two apart.
    for (const Case& c : cases) {
        const std::string name = c.target.toStdString();
        EXPECT_EQ(localizedRuleTargetLabel(simplified, c.target), c.simplified) << name;
        EXPECT_EQ(localizedRuleTargetLabel(english, c.target), c.english) << name;
        EXPECT_EQ(localizedRuleTargetLabel(traditional, c.target), c.traditional) << name;
        EXPECT_EQ(ruleTargetColor(c.target), c.colour) << name;
    }
    // 600,000 characters that begin with a fixed policy's name. Only a comparison of the whole
    // text, not of a prefix, leaves it an ordinary group name in accent, and the label comes back
    // at full length: shortening belongs to the row and dialog texts.
    const QString hugeDirect = u"direct"_s.repeated(100'000);
    EXPECT_EQ(ruleTargetLabel(hugeDirect), hugeDirect);
    EXPECT_EQ(ruleTargetColor(hugeDirect), accent);
}

TEST(RuleReadings, MatchTextAndTargetFollowTheRuleType)
{
    Rule match = ruleOf(RuleAction::MATCH, std::nullopt, u"DIRECT"_s);
    // Content stays missing here, so the "ads" expected below can only come from the provider
    // field.
    Rule ruleSet = ruleOf(RuleAction::RULE_SET, std::nullopt, u"REJECT"_s);
    ruleSet.ruleProvider = u"ads"_s;
    // The mirror case: the match text is the content, while the target comes from the sub-rule
    // field and ruleTarget is left missing.
    Rule subRule = ruleOf(RuleAction::SUB_RULE, u"(NETWORK,UDP)"_s, std::nullopt);
    subRule.subRule = u"sub-a"_s;
    const Rule domain = ruleOf(RuleAction::DOMAIN, u"  a.example.com "_s, std::nullopt);

    EXPECT_EQ(ruleMatchText(simplified, match), u"最终匹配"_s);
    EXPECT_EQ(ruleMatchText(english, match), u"Final Match"_s);
    EXPECT_EQ(ruleMatchText(traditional, match), u"最終匹配"_s);
    EXPECT_EQ(ruleMatchText(english, ruleSet), u"ads"_s);
    EXPECT_EQ(ruleMatchText(english, subRule), u"(NETWORK,UDP)"_s);
    EXPECT_EQ(ruleMatchText(english, domain), u"  a.example.com "_s) << "untrimmed";

    EXPECT_EQ(ruleTarget(match), u"DIRECT"_s);
    EXPECT_EQ(ruleTarget(ruleSet), u"REJECT"_s);
    EXPECT_EQ(ruleTarget(subRule), u"sub-a"_s);
    // A missing target stays std::nullopt at this level. Only shownRuleText turns absence into
    // "-".
    EXPECT_EQ(ruleTarget(domain), std::nullopt);

    EXPECT_EQ(shownRuleText(u"  a.example.com "_s), u"a.example.com"_s);
    // U+3000, the ideographic space, counts as white space for Qt like the blank and the tab, so
    // nothing is left after trimming and the placeholder takes over.
    EXPECT_EQ(shownRuleText(u" \t\u3000"_s), u"-"_s);
    EXPECT_EQ(shownRuleText(std::nullopt), u"-"_s);
}

TEST(RuleExplanation, OneSentencePerTypeInEachLanguage)
{
    // The parts that must not be read hold "ignored", so a sentence built from the wrong field
    // shows that word and fails. The provider is padded to check that the sentence trims it,
    // although ruleMatchText hands its text over untrimmed.
    Rule ruleSet = ruleOf(RuleAction::RULE_SET, u"ignored"_s, u"Streaming"_s);
    ruleSet.ruleProvider = u" ads "_s;
    Rule subRule = ruleOf(RuleAction::SUB_RULE, u"(NETWORK,UDP)"_s, u"ignored"_s);
    subRule.subRule = u"sub-a"_s;

    struct Case {
        TextContext context;
        Rule rule;
        QString sentence;
    };
    // The policy enters the sentence by its label in the same language: GLOBAL reads as Proxy in
    // English, while a group such as Media stays as written. A MATCH rule's content never enters
    // its sentence, which the row with "ignored" as content checks.
    const Case cases[] = {
        {simplified, ruleOf(RuleAction::DOMAIN_SUFFIX, u" example.com "_s, u"GLOBAL"_s),
         u"匹配 example.com 以及它下面的所有子域名，命中后走代理。"_s},
        {english, ruleOf(RuleAction::DOMAIN_SUFFIX, u"example.com"_s, u"GLOBAL"_s),
         u"Matches example.com and all subdomains, then uses Proxy."_s},
        {traditional, ruleOf(RuleAction::DOMAIN_SUFFIX, u"example.com"_s, u"DIRECT"_s),
         u"匹配 example.com 以及它下面的所有子域名，命中後走直連。"_s},
        {simplified, ruleOf(RuleAction::DOMAIN, u"a.example.com"_s, u"REJECT"_s),
         u"只匹配完整域名 a.example.com，命中后走拒绝。"_s},
        {english, ruleOf(RuleAction::DOMAIN, u"a.example.com"_s, u"REJECT"_s),
         u"Matches exact domain a.example.com, then uses Reject."_s},
        {traditional, ruleOf(RuleAction::DOMAIN_KEYWORD, u"video"_s, u"Media"_s),
         u"域名裡包含 video 時命中，命中後走Media。"_s},
        {english, ruleOf(RuleAction::DOMAIN_KEYWORD, u"video"_s, u"Media"_s),
         u"Matches domains containing video, then uses Media."_s},
        {simplified, ruleOf(RuleAction::IP_CIDR, u"10.0.0.0/8"_s, u"DIRECT"_s),
         u"匹配 IP 网段 10.0.0.0/8，命中后走直连。"_s},
        {english, ruleOf(RuleAction::IP_CIDR6, u"2001:db8::/32"_s, u"DIRECT"_s),
         u"Matches IP range 2001:db8::/32, then uses Direct."_s},
        {traditional, ruleOf(RuleAction::IP_CIDR6, u"2001:db8::/32"_s, u"DIRECT"_s),
         u"匹配 IP 網段 2001:db8::/32，命中後走直連。"_s},
        {english, ruleOf(RuleAction::GEOIP, u"CN"_s, u"DIRECT"_s),
         u"Matches CN by IP country or region database, then uses Direct."_s},
        {simplified, ruleOf(RuleAction::GEOIP, u"CN"_s, u"DIRECT"_s), u"按 IP 国家/地区库匹配 CN，命中后走直连。"_s},
        {traditional, ruleOf(RuleAction::GEOSITE, u"cn"_s, u"DIRECT"_s), u"按域名規則集 cn 匹配，命中後走直連。"_s},
        {english, ruleOf(RuleAction::GEOSITE, u"cn"_s, u"DIRECT"_s),
         u"Matches domain rule set cn, then uses Direct."_s},
        {simplified, ruleOf(RuleAction::PROCESS_NAME, u"app.exe"_s, u"REJECT"_s),
         u"桌面端按进程名 app.exe 匹配，命中后走拒绝。"_s},
        {english, ruleOf(RuleAction::PROCESS_NAME, u"app.exe"_s, u"REJECT"_s),
         u"Matches desktop process app.exe, then uses Reject."_s},
        {english, ruleOf(RuleAction::MATCH, u"ignored"_s, u"DIRECT"_s),
         u"Final fallback: traffic uses Direct when no earlier rule matches."_s},
        {simplified, ruleOf(RuleAction::MATCH, std::nullopt, u"GLOBAL"_s),
         u"最终兜底规则：前面的规则都没有命中时，流量走代理。"_s},
        {traditional, ruleOf(RuleAction::MATCH, std::nullopt, u"REJECT"_s),
         u"最終兜底規則：前面的規則都沒有命中時，流量走拒絕。"_s},
        // Types without a sentence of their own.
        {english, ruleOf(RuleAction::DST_PORT, u"443"_s, u"REJECT"_s), u"Matches 443, then uses Reject."_s},
        {simplified, ruleOf(RuleAction::DST_PORT, u"443"_s, u"REJECT"_s), u"命中 443 后走拒绝。"_s},
        {traditional, ruleOf(RuleAction::NETWORK, u"udp"_s, u"DIRECT"_s), u"命中 udp 後走直連。"_s},
        {english, ruleSet, u"Matches ads, then uses Streaming."_s},
        {simplified, subRule, u"命中 (NETWORK,UDP) 后走sub-a。"_s},
        // Missing parts read as empty texts.
        {simplified, ruleOf(RuleAction::DOMAIN, u"a.example.com"_s, std::nullopt),
         u"只匹配完整域名 a.example.com，命中后走。"_s},
        {english, ruleOf(RuleAction::DOMAIN_SUFFIX, std::nullopt, std::nullopt),
         u"Matches  and all subdomains, then uses ."_s},
    };
    // The raw rule line names the failing row. Rows that differ only in language share it, and the
    // expected sentence in the failure tells them apart.
    for (const Case& c : cases)
        EXPECT_EQ(ruleExplanation(c.context, c.rule), c.sentence) << c.rule.rawValue().toStdString();
}

TEST(RuleExplanation, KeepsHostileContentAsText)
{
    // Markup, line breaks, control characters and right-to-left overrides are
    // the user's text: carried into the sentence as they are.
    const QString odd = u"<b>x</b>\n\u202Egro.elpmaxe\u0000&amp;"_s;
    // The text holds a NUL in its middle. The _s literal takes its length from the literal itself,
    // so the part after the NUL is really tested; a route through a zero-terminated string would
    // lose it.
    EXPECT_EQ(ruleExplanation(english, ruleOf(RuleAction::DOMAIN, odd, u"DIRECT"_s)),
              u"Matches exact domain "_s + odd + u", then uses Direct."_s);

    // A million characters, used as both content and target, must appear twice in full, because
    // the sentence has no length limit. The commas do no harm since ruleOf never parses a rule
    // line.
    const QString huge = u"a,"_s.repeated(500'000);
    const QString sentence = ruleExplanation(simplified, ruleOf(RuleAction::DOMAIN_KEYWORD, huge, huge));
    EXPECT_EQ(sentence, u"域名里包含 "_s + huge + u" 时命中，命中后走"_s + huge + u"。"_s);
}

TEST(RuleViewData, CarriesTheRuleToQmlAndBack)
{
    // The id is 2^62 - 255, chosen where a JavaScript number fails: doubles of this size are 512
    // apart, so it would round to 2^62, 4611686018427387904. Carried as a text it keeps its last
    // digits, and ruleFromViewData must read it back to the same number.
    Rule rule = Rule::parse(u"GEOIP,CN,DIRECT,no-resolve"_s, 0x3FFF'FFFF'FFFF'FF01LL);
    const QVariantMap data = ruleViewData(rule);
    EXPECT_EQ(data.value(u"id"_s).toString(), u"4611686018427387649"_s) << "exact, as a text";
    EXPECT_EQ(data.value(u"type"_s).toString(), u"GEOIP"_s);
    EXPECT_EQ(data.value(u"rawValue"_s).toString(), u"GEOIP,CN,DIRECT,no-resolve"_s);
    EXPECT_TRUE(data.value(u"subRule"_s).isNull());

    const Rule back = ruleFromViewData(data);
    EXPECT_EQ(back.id, rule.id);
    EXPECT_EQ(back.ruleAction, RuleAction::GEOIP);
    EXPECT_EQ(back.content, u"CN"_s);
    EXPECT_EQ(back.ruleTarget, u"DIRECT"_s);
    // A part the rule never had comes back missing, not as an empty text, so the trip through QML
    // does not change what the rule holds.
    EXPECT_EQ(back.ruleProvider, std::nullopt);

    // What QML might hand over instead of a rule.
    const Rule junk = ruleFromViewData({{u"type"_s, u"NO-SUCH"_s}, {u"content"_s, 12}, {u"ruleTarget"_s, QVariant()}});
    // An unknown type name falls back to DOMAIN. The number 12 as content is dropped, not turned
    // into "12", and an invalid variant also reads as missing.
    EXPECT_EQ(junk.ruleAction, RuleAction::DOMAIN);
    EXPECT_EQ(junk.content, std::nullopt);
    EXPECT_EQ(junk.ruleTarget, std::nullopt);
    RuleViews views;
    // An empty map is accepted too, and each text checked here falls back to "-".
    const QVariantMap texts = views.ruleTexts({}, false, false);
    EXPECT_EQ(texts.value(u"match"_s).toString(), u"-"_s);
    EXPECT_EQ(texts.value(u"target"_s).toString(), u"-"_s);
    EXPECT_EQ(texts.value(u"targetLabel"_s).toString(), u"-"_s);
}

TEST(RuleViewData, RowTextsOfARule)
{
    RuleViews views;
    // Goes through ruleViewData first, so the row texts are made from the same map that QML holds
    // and not from the Rule itself.
    const auto texts = [&](const Rule& rule, bool english) {
        return views.ruleTexts(ruleViewData(rule), english, false);
    };

    const QVariantMap match = texts(Rule::parse(u"MATCH,DIRECT"_s), true);
    EXPECT_EQ(match.value(u"type"_s).toString(), u"MATCH"_s);
    EXPECT_EQ(match.value(u"match"_s).toString(), u"Final Match"_s);
    EXPECT_EQ(match.value(u"targetLabel"_s).toString(), u"Direct"_s);
    EXPECT_EQ(match.value(u"targetColor"_s).value<QColor>(), green);
    EXPECT_EQ(match.value(u"explanation"_s).toString(),
              u"Final fallback: traffic uses Direct when no earlier rule matches."_s);

    // A rule without content or target: "-" in the row; the dialog gets the
    // missing values as null.
    Rule bare;
    bare.ruleAction = RuleAction::DOMAIN;
    const QVariantMap empty = texts(bare, false);
    EXPECT_EQ(empty.value(u"match"_s).toString(), u"-"_s);
    EXPECT_EQ(empty.value(u"target"_s).toString(), u"-"_s);
    EXPECT_EQ(empty.value(u"targetLabel"_s).toString(), u"-"_s);
    EXPECT_EQ(empty.value(u"targetColor"_s).value<QColor>(), accent);
    EXPECT_TRUE(empty.value(u"matchText"_s).isNull());
    EXPECT_TRUE(empty.value(u"targetValue"_s).isNull());
    // The null values from the row go straight into the dialog's functions, which must take a null
    // variant and answer with the placeholder.
    EXPECT_EQ(views.detailMatch(empty.value(u"matchText"_s)), u"-"_s);
    EXPECT_EQ(views.detailTarget(empty.value(u"targetValue"_s), false, false), u"-"_s);
    EXPECT_EQ(views.detailMatch(u"  "_s), u"-"_s);
    EXPECT_EQ(views.detailMatch(u" a "_s), u" a "_s) << "the dialog shows the match text as given";
    EXPECT_EQ(views.detailTarget(u"reject"_s, false, true), u"拒絕"_s);

    // Row lines are cut to what one line can show; the details dialog, which
    // wraps, to a few screens.
    const QString emoji = u"\U0001F600"_s;
    // The 299 single units put the first emoji, two UTF-16 units long, across the 300-unit limit.
    // Cutting at 300 would keep only its first half, so the line ends at 299.
    const QString content = u"x"_s.repeated(299) + emoji.repeated(100'000);
    const QVariantMap huge = texts(ruleOf(RuleAction::DOMAIN, content, content), false);
    EXPECT_EQ(huge.value(u"matchLine"_s).toString(), u"x"_s.repeated(299)) << "no half of a surrogate pair";
    // The raw line starts with "DOMAIN,", 7 units, so its first 300 units are that and 293 of the
    // x's. No pair is in the way and the full limit is used.
    EXPECT_EQ(huge.value(u"rawLine"_s).toString().size(), 300);
    EXPECT_EQ(huge.value(u"targetLabel"_s).toString(), u"x"_s.repeated(299));
    // Only the line and label texts are cut. The full values stay in the map beside them, and the
    // dialog cuts its own text from matchText.
    EXPECT_EQ(huge.value(u"match"_s).toString(), content);
    EXPECT_EQ(huge.value(u"rawValue"_s).toString(), u"DOMAIN,"_s + content + u',' + content);
    const QString detail = views.detailMatch(huge.value(u"matchText"_s));
    // The 4095 units kept are the 299 x's and 1898 whole emoji (3796 units); one unit more would
    // split the next pair. With the ellipsis the result is 4096 long.
    EXPECT_EQ(detail, content.left(4095) + u"\u2026"_s) << "no half of a surrogate pair";
    EXPECT_EQ(views.detailTarget(content, true, false), detail);
    // Exactly 4096 units is still within the limit, so no ellipsis is added.
    EXPECT_EQ(views.detailShown(u"x"_s.repeated(4096)), u"x"_s.repeated(4096)) << "what fits stays whole";
}

} // namespace
