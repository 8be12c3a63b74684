// Rule lines as users type and paste them: the canonical form, the quick
// builder's line, bulk imports, and the builder's kinds, policies and picker
// entries.
#include "pages/tovra/settings/rules/rule_kinds.h"
#include "pages/tovra/settings/rules/rule_text.h"
#include "pages/tovra/settings/rules/rule_views.h"

#include "pages/tovra/brand/tovra_rule_l10n.h"
#include "pages/brand/text_contexts.h"

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::brand;
using namespace tovra::pages::settings;
using namespace tovra::test::contexts;
using namespace Qt::StringLiterals;

namespace {

// What follows a part after the policy that is no option.
const QString afterPolicy =
    u"。每行规则在逗号处拆开，匹配内容里的逗号会把内容拆成几部分；策略之后只能写 no-resolve 或 src"_s;

// The line, or "!" and the failure's message.
QString normalized(const QString& text)
{
    try {
        return normalizeRuleText(text);
    } catch (const RuleFormatError& error) {
        return u"!"_s + error.message();
    }
}

// The refusal of a policy the configuration in hand does not resolve, with no
// configuration at hand.
QString noSuchPolicy(const QString& policy)
{
    return u"!策略“"_s + policy
           + u"”在当前配置里不存在，核心无法使用它。可以写的策略：PROXY（代理）、DIRECT（直连）、REJECT（拒绝）；"
             u"现在没有已加载的配置，策略组要在配置加载后才能写"_s;
}

// The refusal of a line that is a single word in another script.
QString bareWord(const QString& word)
{
    return u"!“"_s + word
           + u"”不是一条规则：没有逗号的一行按域名后缀读，而一个没有点的词会成为整个顶级域名，所有以它结尾的网站都会走"
             u"代理。"
             u"如果要的就是这个顶级域名，请写成 DOMAIN-SUFFIX,"_s
           + word + u",策略"_s;
}

TEST(NormalizeRuleText, CanonicalFormsAndRefusals)
{
    struct Case {
        QString text, result;
    };
    const Case cases[] = {
        {u"example"_s, u"DOMAIN-SUFFIX,example,GLOBAL"_s},
        {u"  example.com  "_s, u"DOMAIN-SUFFIX,example.com,GLOBAL"_s},
        {u"MATCH"_s, u"DOMAIN-SUFFIX,MATCH,GLOBAL"_s},
        {u"FINAL"_s, u"DOMAIN-SUFFIX,FINAL,GLOBAL"_s},
        // A single word in another script is a heading, not a domain; one
        // with a dot (any of IDNA's full stops) is a domain.
        {u"中国"_s, bareWord(u"中国"_s)},
        {u"  国内直连 "_s, bareWord(u"国内直连"_s)},
        {u"广告拦截"_s, bareWord(u"广告拦截"_s)},
        // Told how to write it as a top-level domain only when it can be one.
        {u"【广告拦截】"_s,
         u"!“【广告拦截】”不是一条规则：没有逗号的一行按域名后缀读，而它不能是域名（域名不能含有“【”（U+3010））"_s},
        {u"例子.com"_s, u"DOMAIN-SUFFIX,例子.com,GLOBAL"_s},
        {u"例子。com"_s, u"DOMAIN-SUFFIX,例子。com,GLOBAL"_s},
        {u"b\u00FCcher\uFF0Ede"_s, u"DOMAIN-SUFFIX,b\u00FCcher\uFF0Ede,GLOBAL"_s},
        {u"domain-suffix , example , proxy"_s, u"DOMAIN-SUFFIX,example,GLOBAL"_s},
        {u"final,proxy"_s, u"MATCH,GLOBAL"_s},
        {u"MATCH,direct,extra"_s, u"MATCH,DIRECT"_s},
        {u"GEOIP,CN,direct,no-resolve"_s, u"GEOIP,CN,DIRECT,no-resolve"_s},
        {u"DOMAIN,Example.COM,my-group"_s, noSuchPolicy(u"my-group"_s)},
        {u"ip-cidr, 10.0.0.0/8 ,reject, no-resolve ,,src"_s, u"IP-CIDR,10.0.0.0/8,REJECT,no-resolve,src"_s},
        // Anything after the policy but an option would be read as the
        // policy; an option as the content would leave none.
        {u"ip-cidr, 10.0.0.0/8 ,reject, No-Resolve"_s, u"!规则含有无法识别的部分：No-Resolve"_s + afterPolicy},
        {u"DOMAIN,a.example,DIRECT,x"_s, u"!规则含有无法识别的部分：x"_s + afterPolicy},
        // A content's comma moves the policy on: the part after it is named
        // and the comma told as the cause.
        {u"DOMAIN-REGEX,^a[,;]b$,REJECT"_s, u"!规则含有无法识别的部分：REJECT"_s + afterPolicy},
        {u"PROCESS-PATH,C:\\a,b\\x.exe,DIRECT"_s, u"!规则含有无法识别的部分：DIRECT"_s + afterPolicy},
        {u"DOMAIN,src,DIRECT"_s, u"!规则含有无法识别的部分：src"_s},
        {u"GEOIP, no-resolve ,DIRECT"_s, u"!规则含有无法识别的部分：no-resolve"_s},
        // A full-width comma is no separator: the whole text is one word,
        // with no dot, in another script.
        {u"DOMAIN，example，DIRECT"_s,
         u"!“DOMAIN，example，DIRECT”不是一条规则：没有逗号的一行按域名后缀读，而它不能是域名（域名不能含有“，”（U+FF0C））"_s},
        {u"\tDOMAIN,\u3000a\u3000,DIRECT\r\n"_s, u"DOMAIN,a,DIRECT"_s},
        {u""_s, u"!规则不能为空"_s},
        {u" \t\r\n\u3000"_s, u"!规则不能为空"_s},
        {u"MATCH,"_s, u"!最终规则需要选择策略"_s},
        {u"final, ,DIRECT"_s, u"!最终规则需要选择策略"_s},
        {u"DOMAIN,example"_s, u"!规则需要包含类型、匹配内容、策略"_s},
        {u"DOMAIN,,DIRECT"_s, u"!规则需要包含类型、匹配内容、策略"_s},
        {u"DOMAIN,example,"_s, u"!规则需要包含类型、匹配内容、策略"_s},
        {u","_s, u"!未知规则类型："_s},
        {u"XYZ,a,b"_s, u"!未知规则类型：XYZ"_s},
        {u"domain_suffix,a,b"_s, u"!未知规则类型：DOMAIN_SUFFIX"_s},
        {u"DOMAIN-SUFFIX\u0000,a,b"_s, u"!未知规则类型：DOMAIN-SUFFIX\u0000"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalized(c.text), c.result) << c.text.toStdString();
}

TEST(NormalizeRuleText, HugeAndCommaHeavyLines)
{
    // A line of a million commas after a valid head drops every empty part,
    // in one pass.
    const QString commas(1'000'000, u',');
    EXPECT_EQ(normalized(u"DOMAIN,a,direct"_s + commas), u"DOMAIN,a,DIRECT"_s);
    EXPECT_EQ(normalized(commas), u"!未知规则类型："_s);
    EXPECT_EQ(normalized(u"MATCH"_s + commas), u"!最终规则需要选择策略"_s);

    const Rule parsed = parseRuleText(u"DOMAIN,a,direct,no-resolve"_s + commas);
    EXPECT_EQ(parsed.rawValue(), u"DOMAIN,a,DIRECT"_s) << "empty parts are no options";

    const QString content = u"a"_s.repeated(2'000'000);
    EXPECT_EQ(normalized(u"DOMAIN-KEYWORD,"_s + content + u",direct"_s), u"DOMAIN-KEYWORD,"_s + content + u",DIRECT"_s);

    // A logic rule's content holds commas of its own, which the split cuts
    // apart: it is refused as a kind the editor does not take, however long.
    const QString nested = u"("_s.repeated(100'000) + u"DOMAIN"_s + u")"_s.repeated(100'000);
    EXPECT_EQ(normalized(u"AND,"_s + nested + u",reject"_s),
              u"!编辑器不支持 AND 规则：它的内容本身含有逗号，而每行规则都在逗号处拆分"_s);
}

TEST(ParseRuleText, GivesARuleWithAFreshIdOrAFormatError)
{
    const Rule first = parseRuleText(u"geoip,cn,direct,no-resolve"_s);
    const Rule second = parseRuleText(u"geoip,cn,direct,no-resolve"_s);
    EXPECT_EQ(first.rawValue(), u"GEOIP,cn,DIRECT,no-resolve"_s) << "the content keeps its case";
    EXPECT_TRUE(first.noResolve);
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(parseRuleText(u"final,proxy"_s).rawValue(), u"MATCH,GLOBAL"_s);

    try {
        parseRuleText(u"XYZ,a,b"_s);
        FAIL() << "no error";
    } catch (const RuleFormatError& error) {
        EXPECT_EQ(error.message(), u"未知规则类型：XYZ"_s);
    }
}

TEST(QuickRuleLine, ComposesTheBuildersLine)
{
    const RuleKind& suffix = ruleKinds()[0];
    const RuleKind& domain = ruleKinds()[1];
    const RuleKind& ipv4 = ruleKinds()[3];
    const RuleKind& finalKind = ruleKinds()[8];
    EXPECT_EQ(quickRuleLine(ipv4, u" 10.0.0.1/32 "_s, u"DIRECT"_s, true), u"IP-CIDR,10.0.0.1/32,DIRECT,no-resolve"_s);
    EXPECT_EQ(quickRuleLine(ipv4, u"10.0.0.1/32"_s, u"DIRECT"_s, false), u"IP-CIDR,10.0.0.1/32,DIRECT"_s);
    EXPECT_EQ(quickRuleLine(domain, u"a.example.com"_s, u"GLOBAL"_s, true), u"DOMAIN,a.example.com,GLOBAL"_s)
        << "no no-resolve for a kind that does not offer it";
    EXPECT_EQ(quickRuleLine(finalKind, QString(), u"REJECT"_s, true), u"MATCH,REJECT"_s);
    EXPECT_EQ(quickRuleLine(finalKind, u"ignored"_s, u"REJECT"_s, false), u"MATCH,REJECT"_s);
    EXPECT_EQ(quickRuleLine(suffix, u" \t "_s, u"GLOBAL"_s, false), std::nullopt);
    // Commas in the content move the policy: normalisation then refuses the
    // line, whether a part comes out empty or the policy lands after it.
    EXPECT_EQ(normalized(*quickRuleLine(suffix, u"a,"_s, u"GLOBAL"_s, false)), u"!规则需要包含类型、匹配内容、策略"_s);
    EXPECT_EQ(normalized(*quickRuleLine(suffix, u",a"_s, u"GLOBAL"_s, false)), u"!规则需要包含类型、匹配内容、策略"_s);
    EXPECT_EQ(normalized(*quickRuleLine(suffix, u"a,b"_s, u"GLOBAL"_s, false)),
              u"!规则含有无法识别的部分：GLOBAL"_s + afterPolicy);
}

// The imported rules' lines, or "!" with the failing line's number and text.
QString imported(const QString& text)
{
    const auto result = importRuleLines(text);
    if (const auto* failure = std::get_if<RuleImportFailure>(&result))
        return u"!%1 %2"_s.arg(failure->line).arg(failure->text);
    QStringList lines;
    for (const Rule& rule : std::get<QList<Rule>>(result))
        lines.append(rule.rawValue());
    return lines.join(u'|');
}

TEST(ImportRuleLines, KeepsLineOrderSkipsCommentsAndRefusesTheWholeTextAtTheFirstBadLine)
{
    struct Case {
        QString text, result;
    };
    const Case cases[] = {
        {u"a.com\nDOMAIN,b.com,direct\r\nfinal,proxy"_s,
         u"DOMAIN-SUFFIX,a.com,GLOBAL|DOMAIN,b.com,DIRECT|MATCH,GLOBAL"_s},
        {u"\n  # note\n// note\r\n\r\n   \n#a,b\n"_s, QString()},
        {QString(), QString()},
        // The message alone, as the dialog shows it.
        {u"DOMAIN,a,DIRECT\n\n# c\nXYZ,a,b\nDOMAIN,b,DIRECT"_s, u"!4 未知规则类型：XYZ"_s},
        {u"\r\n\r\nMATCH,"_s, u"!3 最终规则需要选择策略"_s},
        // A lone carriage return ends a line, as in the field's document.
        {u"a.com\rb.com\r\rDOMAIN,c.com,DIRECT"_s,
         u"DOMAIN-SUFFIX,a.com,GLOBAL|DOMAIN-SUFFIX,b.com,GLOBAL|DOMAIN,c.com,DIRECT"_s},
        {u"a.com\r\r\nXYZ,a,b"_s, u"!3 未知规则类型：XYZ"_s},
        // A note after the policy is read as part of it: the core would
        // know no such policy.
        {u"  // DOMAIN,a,DIRECT\n #DOMAIN,b,DIRECT\nDOMAIN,c,DIRECT // note"_s,
         u"!3 "_s + noSuchPolicy(u"DIRECT // note"_s).mid(1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(imported(c.text), c.result) << c.text.toStdString();
}

TEST(ImportRuleLines, ManyLinesAndHugeLines)
{
    QString text;
    for (int i = 0; i < 50'000; ++i)
        text += u"DOMAIN,host%1.example,DIRECT\r\n"_s.arg(i);
    const auto many = importRuleLines(text);
    ASSERT_TRUE(std::holds_alternative<QList<Rule>>(many));
    const QList<Rule>& rules = std::get<QList<Rule>>(many);
    ASSERT_EQ(rules.size(), 50'000);
    EXPECT_EQ(rules.back().content, u"host49999.example"_s);

    // The failure is found at its line however long the text is.
    text += u"DOMAIN,,\n"_s;
    const auto bad = importRuleLines(text + u"a\n"_s.repeated(100'000));
    ASSERT_TRUE(std::holds_alternative<RuleImportFailure>(bad));
    EXPECT_EQ(std::get<RuleImportFailure>(bad).line, 50'001);

    const QString blank = u"\n"_s.repeated(1'000'000);
    EXPECT_EQ(imported(blank + u"x"_s), u"DOMAIN-SUFFIX,x,GLOBAL"_s);
}

// What the import field shows of a text it holds: the lines a user counts
// (a closing line end opens none) and the first few, each cut to a width.
TEST(ImportRuleLines, AHeldTextIsShownByItsCountAndFirstLines)
{
    const QString wide = QString(kImportPreviewWidth + 5, u'w');
    const struct {
        QString text;
        bool held;
        qsizetype lines;
        QString preview;
    } cases[] = {
        {QString(), false, 0, QString()},
        {u"a"_s, false, 1, u"a"_s},
        {u"a\r\nb\r\n"_s, false, 2, u"a\nb\n"_s},
        {u"a\rb\r\rc"_s, false, 4, u"a\nb\n\nc"_s},
        {u"\n\n"_s, false, 2, u"\n\n"_s},
        {wide + u"\nb"_s, false, 2, wide.left(kImportPreviewWidth) + u"\nb"_s},
        {u"x\n"_s.repeated(kEditableImportLines - 1), false, kEditableImportLines - 1,
         u"x\n"_s.repeated(kImportPreviewLines).chopped(1)},
        {u"x\n"_s.repeated(kEditableImportLines), true, kEditableImportLines,
         u"x\n"_s.repeated(kImportPreviewLines).chopped(1)},
        {u"x\r"_s.repeated(kEditableImportLines), true, kEditableImportLines,
         u"x\n"_s.repeated(kImportPreviewLines).chopped(1)},
        {u"x\r\n"_s.repeated(kEditableImportLines - 1), false, kEditableImportLines - 1,
         u"x\n"_s.repeated(kImportPreviewLines).chopped(1)},
        {QString(kEditableImportLength + 1, u'y'), true, 1, QString(kImportPreviewWidth, u'y')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(importTextHeld(c.text), c.held) << c.text.left(20).toStdString();
        EXPECT_EQ(importLineCount(c.text), c.lines) << c.text.left(20).toStdString();
        EXPECT_EQ(importPreview(c.text), c.preview) << c.text.left(20).toStdString();
    }
}

TEST(ImportRuleLines, ATextBeyondTheBoundsIsRefusedWhole)
{
    // The length is looked at first, blank or not; comments and blank lines
    // do not count as rules. The import field takes a text where the import
    // would, as far as its size tells.
    const struct {
        QString text;
        bool fits;
    } cases[] = {
        {QString(kMaxImportTextLength + 1, u'\n'), false},
        {u"a\n"_s.repeated(kMaxImportRules + 1), false},
        {u"a\r"_s.repeated(kMaxImportRules + 1), false},
        {u"a\n# note\n\n // too\r\n"_s.repeated(kMaxImportRules), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(importTextFits(c.text), c.fits) << c.text.left(20).toStdString();
        EXPECT_EQ(std::holds_alternative<RuleImportTooLarge>(importRuleLines(c.text)), !c.fits);
    }
    const auto atTheBound = importRuleLines(cases[3].text);
    ASSERT_TRUE(std::holds_alternative<QList<Rule>>(atTheBound));
    EXPECT_EQ(std::get<QList<Rule>>(atTheBound).size(), kMaxImportRules);
}

TEST(RuleKinds, TheBuildersKindsAndPolicies)
{
    QStringList types;
    QStringList offering;
    for (const RuleKind& kind : ruleKinds()) {
        types.append(kind.type);
        if (kind.offersNoResolve)
            offering.append(kind.type);
        EXPECT_EQ(kind.needsContent, kind.type != u"MATCH") << kind.type.toStdString();
        EXPECT_EQ(kind.example.isEmpty(), !kind.needsContent) << kind.type.toStdString();
        EXPECT_FALSE(kind.icon.isEmpty());
        // Each example is a content the editor takes as it is.
        if (kind.needsContent) {
            EXPECT_EQ(parseRuleText(kind.type + u',' + kind.example + u",DIRECT"_s).rawValue(),
                      kind.type + u',' + kind.example + u",DIRECT"_s);
        }
    }
    EXPECT_EQ(types, (QStringList{u"DOMAIN-SUFFIX"_s, u"DOMAIN"_s, u"DOMAIN-KEYWORD"_s, u"IP-CIDR"_s, u"IP-CIDR6"_s,
                                  u"GEOIP"_s, u"GEOSITE"_s, u"PROCESS-NAME"_s, u"MATCH"_s}));
    EXPECT_EQ(offering, (QStringList{u"IP-CIDR"_s, u"IP-CIDR6"_s, u"GEOIP"_s}));

    QStringList policies;
    for (const RulePolicy& policy : rulePolicies())
        policies.append(policy.policy);
    EXPECT_EQ(policies, (QStringList{u"GLOBAL"_s, u"DIRECT"_s, u"REJECT"_s}));

    // Every label, hint and description is a text of the rule tables, but the
    // four kind labels that read the same in every language.
    const QStringList untranslated{u"IPv4/CIDR"_s, u"IPv6/CIDR"_s, u"GEOIP"_s, u"GEOSITE"_s};
    QStringList texts;
    for (const RuleKind& kind : ruleKinds())
        texts << kind.label << kind.hint;
    for (const RulePolicy& policy : rulePolicies())
        texts << policy.label << policy.description;
    for (const QString& text : texts) {
        const bool translated = tovraRuleText(text, true, false) != text;
        EXPECT_EQ(translated, !untranslated.contains(text)) << text.toStdString();
    }
}

TEST(RuleOptions, PickerEntriesAndWhatTheBoxShows)
{
    const auto kinds = ruleKindOptions(english, ruleKinds());
    const auto policies = rulePolicyOptions(english, rulePolicies());
    EXPECT_EQ(shownRuleOption(kinds, u"DOMAIN-SUFFIX"_s), u"Domain Suffix  DOMAIN-SUFFIX"_s);
    EXPECT_EQ(shownRuleOption(policies, u"GLOBAL"_s), u"Proxy  Use current node strategy"_s);
    EXPECT_EQ(shownRuleOption(ruleKindOptions(simplified, ruleKinds()), u"DOMAIN-SUFFIX"_s),
              u"域名后缀  DOMAIN-SUFFIX"_s);
    EXPECT_EQ(shownRuleOption(rulePolicyOptions(simplified, rulePolicies()), u"GLOBAL"_s), u"代理  走当前节点策略"_s);
    EXPECT_EQ(shownRuleOption(rulePolicyOptions(traditional, rulePolicies()), u"REJECT"_s), u"拒絕  直接攔截"_s);
    EXPECT_EQ(shownRuleOption(kinds, u"IP-CIDR6"_s), u"IPv6/CIDR  IP-CIDR6"_s);

    // A value no option has: the first option shows, and none is marked.
    EXPECT_EQ(shownRuleOption(policies, u"global"_s), u"Proxy  Use current node strategy"_s);
    EXPECT_EQ(indexOfRuleOption(policies, u"global"_s), -1);
    EXPECT_EQ(indexOfRuleOption(policies, u"REJECT"_s), 2);
    EXPECT_EQ(shownRuleOption({}, u"GLOBAL"_s), QString());
    const QList<RuleSelectOption> twice{{u"a"_s, u"1"_s, u"x"_s}, {u"a"_s, u"2"_s, u"y"_s}};
    EXPECT_EQ(shownRuleOption(twice, u"a"_s), u"1  x"_s) << "the first of equal values";

    // The same through QML's maps, including what is no option at all.
    RuleViews views;
    const QVariantList options = views.policyOptions(views.policies(), true, false);
    EXPECT_EQ(views.shownOption(options, u"DIRECT"_s), u"Direct  Bypass proxy"_s);
    EXPECT_EQ(views.optionIndex(options, u"DIRECT"_s), 1);
    EXPECT_EQ(views.optionIndex(options, QVariant()), -1);
    EXPECT_EQ(views.shownOption({42, u"text"_s}, u"GLOBAL"_s), u"  "_s);
    EXPECT_EQ(views.kindOptions(views.kinds(), false, true).at(2).toMap().value(u"label"_s).toString(),
              u"域名關鍵字"_s);
}

TEST(RuleFinalCard, NamesThePolicyInEachLanguage)
{
    EXPECT_EQ(ruleFinalCardText(simplified, u"直连"_s), u"最终规则不需要填写匹配内容，未命中的流量将使用“直连”。"_s);
    EXPECT_EQ(ruleFinalCardText(english, u"Direct"_s),
              u"Final rule does not need match content. Unmatched traffic will use \"Direct\"."_s);
    EXPECT_EQ(ruleFinalCardText(traditional, u"直連"_s), u"最終規則不需要填寫匹配內容，未命中的流量將使用「直連」。"_s);
}

// Where keys typed into a held text go: its last lines, each shown by its
// end; what a key that erases leaves.
TEST(ImportRuleLines, AHeldTextShowsItsEndAndErasesAtIt)
{
    const QString wide = QString(kImportPreviewWidth, u'w');
    const struct {
        QString text;
        QStringList tail;
        QString erased;
    } cases[] = {
        {QString(), {QString()}, QString()},
        {u"a"_s, {u"a"_s}, QString()},
        {u"a\nb\nc\nd"_s, {u"b"_s, u"c"_s, u"d"_s}, u"a\nb\nc\n"_s},
        {u"a\r\nb\r\n"_s, {u"a"_s, u"b"_s, QString()}, u"a\r\nb"_s},
        {u"a\rb\r"_s, {u"a"_s, u"b"_s, QString()}, u"a\rb"_s},
        {u"x\U0001F600"_s, {u"x\U0001F600"_s}, u"x"_s},
        {u"x"_s + wide, {u"…"_s + wide}, u"x"_s + wide.chopped(1)},
        // A cut never leaves half of a pair.
        {u"\U0001F600"_s.repeated(kImportPreviewWidth / 2) + u"x"_s,
         {u"…"_s + u"\U0001F600"_s.repeated(kImportPreviewWidth / 2 - 1) + u"x"_s},
         u"\U0001F600"_s.repeated(kImportPreviewWidth / 2)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(importTail(c.text), c.tail) << c.text.left(20).toStdString();
        EXPECT_EQ(withoutLastCharacter(c.text), c.erased) << c.text.left(20).toStdString();
    }
}

// A domain in another script is stored as a whole in IDNA's ASCII form:
// letters of any script, full-width ones read as ASCII, its full stops as
// dots, upper case as lower.
TEST(ParseRuleText, StoresADomainInAnotherScriptInItsAsciiForm)
{
    const struct {
        QString line, stored;
    } cases[] = {
        {u"DOMAIN,b\u00FCcher.de,DIRECT"_s, u"DOMAIN,xn--bcher-kva.de,DIRECT"_s},
        {u"DOMAIN,\uFF45\uFF58\uFF41\uFF4D\uFF50\uFF4C\uFF45.例子,DIRECT"_s, u"DOMAIN,example.xn--fsqu00a,DIRECT"_s},
        {u"domain-suffix , 例子。COM , proxy"_s, u"DOMAIN-SUFFIX,xn--fsqu00a.com,GLOBAL"_s},
        {u"l\u00B7l.cat"_s, u"DOMAIN-SUFFIX,xn--ll-0ea.cat,GLOBAL"_s},
        {u"DOMAIN,L\u00B7L.cat,DIRECT"_s, u"DOMAIN,xn--ll-0ea.cat,DIRECT"_s},
        {u"DOMAIN,\u0375\u03B1.com,DIRECT"_s, u"DOMAIN,xn--wva4j.com,DIRECT"_s},
        {u"DOMAIN,\u05D0\u05F3.com,DIRECT"_s, u"DOMAIN,xn--4db4e.com,DIRECT"_s},
        {u"DOMAIN,例\u30FBb.com,DIRECT"_s, u"DOMAIN,xn--b-hju568i.com,DIRECT"_s},
        {u"DOMAIN,xn--ll-0ea.cat,DIRECT"_s, u"DOMAIN,xn--ll-0ea.cat,DIRECT"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseRuleText(c.line).rawValue(), c.stored) << c.line.toStdString();
}

// What IDNA refuses is refused, with its reason: a domain that cannot exist
// is never stored as one.
TEST(ParseRuleText, RefusesADomainIdnaRefusesWithItsReason)
{
    const auto quoted = [](const QString& why, const QString& domain) { return u"域名"_s + why + domain; };
    const QString bidi = u"不符合从右到左文字的规则：含有希伯来文、阿拉伯文等从右到左文字的域名，每一段都要以字母开头，"
                         u"同一段里不能把从右到左的字母和从左到右的字母混用："_s;
    const struct {
        QString domain, refusal;
    } cases[] = {
        {u"\u0301.com"_s, u"域名的一段以组合符号“\u25CC\u0301”（U+0301）开头：组合符号只能跟在字母后面"_s},
        {u"a\u05D0.com"_s, quoted(bidi, u"a\u05D0.com"_s)},
        {u"\u0661\u0662\u0663.com"_s, quoted(bidi, u"\u0661\u0662\u0663.com"_s)},
        {u"例\u20DD.com"_s, u"域名不能含有“\u25CC\u20DD”（U+20DD）：国际化域名不允许使用这个字符"_s},
        {u"xn--例.com"_s, quoted(u"的一段以 xn-- 开头，却不是有效的 ASCII 形式："_s, u"xn--例.com"_s)},
        {u"xn--zz.com"_s, quoted(u"的一段以 xn-- 开头，却不是有效的 ASCII 形式："_s, u"xn--zz.com"_s)},
        {u"ab--例.com"_s, quoted(u"的一段不能在第三、四个字符写两个连字符“--”：这种写法留给 xn-- 开头的 ASCII 形式："_s,
                                 u"ab--例.com"_s)},
        {u"例-.com"_s, quoted(u"的一段不能以连字符开头或结尾："_s, u"例-.com"_s)},
        // The contextual signs, which the lookup leaves unchecked, and an
        // ASCII form that holds one where it cannot stand.
        {u"a\u00B7b.cat"_s,
         u"域名里的“\u00B7”（U+00B7）不在它能用的位置：间隔点只能写在两个小写字母 l 之间（如 l·l）"_s},
        {u"xn--al-0ea.cat"_s,
         u"域名里的“\u00B7”（U+00B7）不在它能用的位置：间隔点只能写在两个小写字母 l 之间（如 l·l）"_s},
        {u"a\u0375b.com"_s, u"域名里的“\u0375”（U+0375）不在它能用的位置：希腊数字符号只能写在希腊字母前面"_s},
        {u"a\u30FBb.com"_s,
         u"域名里的“\u30FB”（U+30FB）不在它能用的位置：片假名中点只能用在含有平假名、片假名或汉字的一段里"_s},
    };
    for (const auto& c : cases) {
        QString refusal;
        try {
            parseRuleText(u"DOMAIN-SUFFIX,"_s + c.domain + u",DIRECT"_s);
        } catch (const RuleFormatError& error) {
            refusal = error.message();
        }
        EXPECT_EQ(refusal, c.refusal) << c.domain.toStdString();
    }
}

// A U+2028 or U+2029 ends a line as the import field's document ends one:
// the same text gives the same rules whether the field edits it or holds it.
TEST(ImportRuleLines, TheSeparatorsEndALineAtAnySize)
{
    for (const QChar separator : {QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator)}) {
        const QString pair = u"DOMAIN,a.com,DIRECT"_s + separator + u"DOMAIN,b.com,DIRECT"_s;
        EXPECT_EQ(imported(pair), u"DOMAIN,a.com,DIRECT|DOMAIN,b.com,DIRECT"_s);
        const QString held = (pair + u'\n').repeated(kEditableImportLines);
        ASSERT_TRUE(importTextHeld(held));
        EXPECT_EQ(importLineCount(held), 2 * kEditableImportLines);
        const auto result = importRuleLines(held);
        ASSERT_TRUE(std::holds_alternative<QList<Rule>>(result));
        EXPECT_EQ(std::get<QList<Rule>>(result).size(), 2 * kEditableImportLines);
        EXPECT_EQ(importTail(pair), (QStringList{u"DOMAIN,a.com,DIRECT"_s, u"DOMAIN,b.com,DIRECT"_s}));
    }
}

// What each kind's content may be once the line is in its canonical form,
// and the bound on every content and policy.
TEST(ParseRuleText, RefusesAContentNotOfItsKindsForm)
{
    const auto unseen = [](const QString& code) {
        return u"规则含有看不见的字符 "_s + code + u"（控制字符、零宽字符、方向标记或特殊空白）"_s;
    };
    const QString joiner = u"规则含有零宽连接符 U+200D（组合表情、连写文字用它把前后的字符连成一个）"_s;
    const QString tenMiB(10 * 1024 * 1024, u'a');
    const struct {
        QString line;
        QString refusal; // empty: stored as written
    } cases[] = {
        {u"DOMAIN-SUFFIX,xn--fsqu00a.com,REJECT"_s, {}},
        {u"DOMAIN-SUFFIX,.com,REJECT"_s, u"域名格式错误：.com"_s},
        {u"DOMAIN,a..b,DIRECT"_s, u"域名格式错误：a..b"_s},
        {u"DOMAIN,example.com.,DIRECT"_s, u"域名格式错误：example.com."_s},
        {u"DOMAIN-SUFFIX,utf0.(example.com,DIRECT"_s, u"域名格式错误：utf0.(example.com"_s},
        {u"DOMAIN,_dmarc.a-b.example,DIRECT"_s, {}},
        {u"DOMAIN,"_s + QString(63, u'l') + u".com,DIRECT"_s, {}},
        {u"DOMAIN,"_s + QString(64, u'l') + u".com,DIRECT"_s, u"域名格式错误："_s + QString(64, u'l') + u"…"_s},
        {u"DOMAIN,"_s + u"abcdefghi."_s.repeated(25) + u"com,DIRECT"_s, {}},
        {u"DOMAIN,"_s + u"abcdefghi."_s.repeated(25) + u"comm,DIRECT"_s, u"域名过长：最多 253 个字符"_s},
        {u"DOMAIN-SUFFIX,"_s + tenMiB + u",DIRECT"_s, u"域名过长：最多 253 个字符"_s},
        {u"DOMAIN-KEYWORD,google,DIRECT"_s, {}},
        {u"DOMAIN-KEYWORD,goo gle,DIRECT"_s, u"域名关键词格式错误：goo gle"_s},
        {u"IP-CIDR,10.0.0.0/8,DIRECT,no-resolve"_s, {}},
        {u"IP-CIDR,10.0.0.0,DIRECT"_s, u"网段格式错误：10.0.0.0"_s},
        {u"IP-CIDR,10.0.0/8,DIRECT"_s, u"网段格式错误：10.0.0/8"_s},
        {u"IP-CIDR,256.0.0.0/8,DIRECT"_s, u"网段格式错误：256.0.0.0/8"_s},
        {u"IP-CIDR,10.0.0.0/33,DIRECT"_s, u"网段格式错误：10.0.0.0/33"_s},
        {u"IP-CIDR6,2001:db8::/32,DIRECT"_s, {}},
        {u"IP-CIDR6,2001:db8::1/129,DIRECT"_s, u"网段格式错误：2001:db8::1/129"_s},
        {u"IP-CIDR6,fe80::1%eth0/64,DIRECT"_s, u"网段格式错误：fe80::1%eth0/64"_s},
        {u"DST-PORT,443,DIRECT"_s, {}},
        {u"DST-PORT,8000-9000/443,DIRECT"_s, {}},
        {u"DST-PORT,65536,DIRECT"_s, u"端口格式错误：65536"_s},
        {u"SRC-PORT,9000-8000,DIRECT"_s, u"端口格式错误：9000-8000"_s},
        {u"IP-ASN,13335,DIRECT"_s, {}},
        {u"IP-ASN,AS13335,DIRECT"_s, u"ASN格式错误：AS13335"_s},
        {u"GEOIP,CN,DIRECT"_s, {}},
        {u"GEOIP,C N,DIRECT"_s, u"国家/地区代码格式错误：C N"_s},
        {u"GEOSITE,geolocation-!cn,DIRECT"_s, {}},
        {u"PROCESS-NAME,app.exe,DIRECT"_s, {}},
        {u"PROCESS-NAME,"_s + QString(256, u'p') + u",DIRECT"_s, u"进程名过长：最多 255 个字符"_s},
        {u"PROCESS-PATH,C:\\Apps\\"_s + QString(4000, u'p') + u".exe,DIRECT"_s, {}},
        {u"PROCESS-PATH,"_s + QString(4097, u'p') + u",DIRECT"_s, u"匹配内容过长：最多 4096 个字符"_s},
        {u"DOMAIN,a\u0001b,DIRECT"_s, unseen(u"U+0001"_s)},
        {u"PROCESS-NAME,a\u0007.exe,DIRECT"_s, unseen(u"U+0007"_s)},
        // Characters that cannot be seen, wherever they stand; blanks at the
        // ends of a part are trimmed.
        {u"DOMAIN,a.com,DIRECT\u200D"_s, joiner},
        // A joiner in a content is judged by the content's kind: a process
        // name takes no character outside ASCII, the emoji before it first.
        {u"PROCESS-NAME,\U0001F468\u200D\U0001F4BB.exe,DIRECT"_s,
         u"进程名只能使用 ASCII 字符，不能含有“\U0001F468”（U+1F468）"_s},
        {u"DOMAIN,\u00ADa.com,DIRECT"_s, unseen(u"U+00AD"_s)},
        {u"DOMAIN,a\u00A0b.com,DIRECT"_s, unseen(u"U+00A0"_s)},
        {u"DOMAIN,例子\uFE0F.com,DIRECT"_s, unseen(u"U+FE0F"_s)},
        {u"DOMAIN,a"_s + QChar(0xD800) + u".com,DIRECT"_s, unseen(u"U+D800"_s)},
        {u"PROCESS-NAME,\U000E0041.exe,DIRECT"_s, unseen(u"U+E0041"_s)},
        // A domain in another script holds letters, marks and digits of
        // any script, and has an ASCII form within the bound.
        {u"DOMAIN,例子.com.,DIRECT"_s, u"域名格式错误：例子.com."_s},
        {u"DOMAIN,.例子,DIRECT"_s, u"域名没有有效的 ASCII 形式：.例子"_s},
        {u"DOMAIN,例子 a.com,DIRECT"_s, u"域名不能含有“ ”（U+0020）"_s},
        {u"DOMAIN,例子"_s + QString(4096, u'a') + u",DIRECT"_s, u"域名过长：最多 253 个字符"_s},
        {u"IP-CIDR,\uFF11.1.1.1/32,DIRECT"_s,
         u"网段只能使用 ASCII 字符，不能含有全角字符“\uFF11”（U+FF11）：请改用半角的“1”"_s},
        {u"DOMAIN-KEYWORD,\uFF47\uFF4F\uFF4F\uFF47\uFF4C\uFF45,DIRECT"_s,
         u"域名关键词只能使用 ASCII 字符，不能含有全角字符“\uFF47”（U+FF47）：请改用半角的“g”"_s},
        {u"RULE-SET,规则,DIRECT"_s, u"匹配内容只能使用 ASCII 字符，不能含有“规”（U+89C4）"_s},
        {u"MATCH,代理"_s, noSuchPolicy(u"代理"_s).mid(1)},
        {u"DOMAIN,a.com,\u00E9t\u00E9"_s, noSuchPolicy(u"\u00E9t\u00E9"_s).mid(1)},
        {u"PROCESS-NAME-REGEX,^a{2,}$,DIRECT"_s,
         u"编辑器不支持含有 {m,n} 的正则表达式：其中的逗号会把规则在这里拆开"_s},
        {u"DOMAIN-REGEX,^a{,3}$,DIRECT"_s, u"编辑器不支持含有 {m,n} 的正则表达式：其中的逗号会把规则在这里拆开"_s},
        // A brace that is no repetition is a brace.
        {u"DOMAIN-REGEX,^\\{,REJECT"_s, {}},
        {u"DOMAIN-REGEX,[{]x,REJECT"_s, {}},
        {u"DOMAIN-REGEX,^[]{]a\\{1,REJECT"_s, {}},
        {u"DOMAIN-REGEX,^a{b,REJECT"_s, {}},
        {u"OR,((DOMAIN,a.com)),DIRECT"_s, u"编辑器不支持 OR 规则：它的内容本身含有逗号，而每行规则都在逗号处拆分"_s},
        {u"NOT,((DOMAIN,a.com)),DIRECT"_s, u"编辑器不支持 NOT 规则：它的内容本身含有逗号，而每行规则都在逗号处拆分"_s},
        // A policy of any length is named by its start.
        {u"MATCH,"_s + QString(256, u'G'), noSuchPolicy(QString(64, u'G') + u"…"_s).mid(1)},
        {u"DOMAIN,a.com,"_s + tenMiB, noSuchPolicy(QString(64, u'a') + u"…"_s).mid(1)},
    };
    for (const auto& c : cases) {
        QString refusal;
        try {
            EXPECT_EQ(parseRuleText(c.line).rawValue(), c.line);
        } catch (const RuleFormatError& error) {
            refusal = error.message();
        }
        EXPECT_EQ(refusal, c.refusal) << c.line.left(80).toStdString();
    }
}

// A policy is taken only when the configuration in hand resolves it: a
// built-in one in any case, or a group the core runs, named exactly as the
// core names it. Otherwise the line is refused with the policies the user
// can write, and, where the content could have held a comma, the comma told
// as the cause. A policy the core could not resolve would make it refuse the
// whole configuration.
TEST(ParseRuleText, APolicyIsTakenOnlyWhenTheConfigurationResolvesIt)
{
    const QStringList groups{u"Auto"_s, u"节点选择"_s, u"GLOBAL"_s};
    const QString comma = u"逗号后面的部分被当成了策略"_s;
    const struct {
        QString line;
        QStringList groups;
        QString stored;   // empty: refused
        QStringList told; // what the refusal says
        bool commaTold = false;
    } cases[] = {
        {u"DOMAIN,x.com,direct"_s, {}, u"DOMAIN,x.com,DIRECT"_s, {}},
        {u"DOMAIN,x.com,Proxy"_s, {}, u"DOMAIN,x.com,GLOBAL"_s, {}},
        {u"final,reject"_s, {}, u"MATCH,REJECT"_s, {}},
        {u"DOMAIN,x.com,Auto"_s, groups, u"DOMAIN,x.com,Auto"_s, {}},
        {u"DOMAIN,x.com,节点选择"_s, groups, u"DOMAIN,x.com,节点选择"_s, {}},
        {u"MATCH,Auto"_s, groups, u"MATCH,Auto"_s, {}},
        // The core compares names letter by letter.
        {u"DOMAIN,x.com,auto"_s, groups, {}, {u"“auto”"_s, u"策略组（大小写须一致）：Auto、节点选择"_s}},
        {u"DOMAIN,x.com,PROXYY"_s, groups, {}, {u"“PROXYY”"_s, u"PROXY（代理）、DIRECT（直连）、REJECT（拒绝）"_s}},
        // Without a configuration only the built-in policies are known.
        {u"DOMAIN,x.com,Auto"_s, {}, {}, {u"“Auto”"_s, u"现在没有已加载的配置"_s}},
        {u"MATCH,代理"_s, {}, {}, {u"“代理”"_s}},
        // A content's comma moves its tail into the policy.
        {u"PROCESS-NAME,a,b.exe"_s, groups, {}, {u"“b.exe”"_s}, true},
        {u"DOMAIN-REGEX,^a[,;]b$"_s, {}, {}, {u"“;]b$”"_s}, true},
        {u"PROCESS-PATH,C:\\a,b\\x.exe"_s, {}, {}, {u"“b\\x.exe”"_s}, true},
        // A domain holds no comma: the comma is not named as the cause.
        {u"DOMAIN,x.com,PROXYY"_s, {}, {}, {u"“PROXYY”"_s}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        QString refusal;
        try {
            EXPECT_EQ(parseRuleText(c.line, c.groups).rawValue(), c.stored);
        } catch (const RuleFormatError& error) {
            refusal = error.message();
        }
        EXPECT_EQ(refusal.isEmpty(), !c.stored.isEmpty()) << refusal.toStdString();
        for (const QString& told : c.told)
            EXPECT_TRUE(refusal.contains(told)) << refusal.toStdString();
        EXPECT_EQ(refusal.contains(comma), c.commaTold) << refusal.toStdString();
    }
    // An import reads its lines with the same configuration.
    const auto imported = importRuleLines(u"DOMAIN,a.com,Auto\nDOMAIN,b.com,Gone"_s, groups);
    const auto* refused = std::get_if<RuleImportFailure>(&imported);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->line, 2);
    EXPECT_TRUE(refused->text.contains(u"“Gone”"_s));
}

// The joiners stand in a domain where IDNA's contextual rules take them
// (after a virama, between letters that join) and are stored in its ASCII
// form; elsewhere in a domain they are refused with IDNA's reason, and in
// any other part of a line as characters that cannot be seen.
TEST(ParseRuleText, JoinersStandWhereIdnaTakesThem)
{
    const QString sinhala =
        u"\u0DC1\u0DCA\u200D\u0DBB\u0DD3.\u0DBD\u0D82\u0D9A\u0DCF"_s;                 // ශ්‍රී.ලංකා
    const QString persian = u"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645.ir"_s; // می‌خواهم.ir
    const QString misplaced =
        u"域名里的%1（%2）不在国际化域名允许的位置：它只能紧跟在元音抑制符（如僧伽罗文的 ්、天城文的 ्）后面，"
        u"零宽不连字还可以写在阿拉伯文等连写文字的两个字母之间"_s;
    const struct {
        QString line, stored, refusal;
    } cases[] = {
        {u"DOMAIN-SUFFIX,"_s + sinhala + u",DIRECT"_s, u"DOMAIN-SUFFIX,xn--10cl1a0b660p.xn--fzc2c9e2c,DIRECT"_s, {}},
        {sinhala, u"DOMAIN-SUFFIX,xn--10cl1a0b660p.xn--fzc2c9e2c,GLOBAL"_s, {}},
        {u"DOMAIN,"_s + persian + u",REJECT"_s, u"DOMAIN,xn--mgbn2ecje63gr19l.ir,REJECT"_s, {}},
        {u"DOMAIN,a\u200Db.com,DIRECT"_s, {}, misplaced.arg(u"零宽连接符"_s, u"U+200D"_s)},
        {u"DOMAIN,\u0DC1\u200D.lk,DIRECT"_s, {}, misplaced.arg(u"零宽连接符"_s, u"U+200D"_s)},
        {u"DOMAIN,a\u200Cb.com,DIRECT"_s, {}, misplaced.arg(u"零宽不连字"_s, u"U+200C"_s)},
        {u"DOMAIN-KEYWORD,a\u200Db,DIRECT"_s,
         {},
         u"规则含有零宽连接符 U+200D（组合表情、连写文字用它把前后的字符连成一个）"_s},
        {u"DOMAIN\u200D,a.com,DIRECT"_s,
         {},
         u"规则含有零宽连接符 U+200D（组合表情、连写文字用它把前后的字符连成一个）"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        QString refusal;
        try {
            EXPECT_EQ(parseRuleText(c.line).rawValue(), c.stored);
        } catch (const RuleFormatError& error) {
            refusal = error.message();
        }
        EXPECT_EQ(refusal, c.refusal);
    }
}

} // namespace
