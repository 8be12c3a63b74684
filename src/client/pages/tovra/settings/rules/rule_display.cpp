/*
 * Turns a rule's fields into display text and colours, without changing the rule. Three policy
 * names are recognised in one place, which both the label and the colour functions consult, so the
 * two agree on what counts as a built-in policy. The explanation is put together last: it picks
 * the matched text and the target by rule kind, labels the target, then fills a sentence template
 * in three languages and lets brand::tx choose. The templates are constants and nothing is cached,
 * so the functions can be called in any order.
 */
#include "pages/tovra/settings/rules/rule_display.h"

#include "pages/tovra/brand/shell_theme.h"

using namespace Qt::StringLiterals;

namespace tovra::pages::settings {

namespace {

// The value none covers every target that is not one of the three built-in names, an empty one
// included; callers then keep the text as written or fall back to the default colour.
enum class FixedTarget { none, direct, reject, global };

FixedTarget fixedTarget(const QString& target)
{
    // Upper-casing never shortens a text by more than it has characters to
    // spare, so a long target cannot be one of the three; skipping it keeps a
    // huge target from being copied on every read.
    if (target.size() > 24)
        return FixedTarget::none;
    // QString::toUpper ignores the system locale, so "direct" becomes "DIRECT" under a Turkish
    // locale too. The whole text is compared: "Reject" is recognised, while "DIRECT-2" stays an
    // ordinary name.
    const QString upper = target.toUpper();
    if (upper == u"DIRECT")
        return FixedTarget::direct;
    if (upper == u"REJECT")
        return FixedTarget::reject;
    if (upper == u"GLOBAL")
        return FixedTarget::global;
    return FixedTarget::none;
}

// One sentence: the pieces of each language joined with the content and the
// target in between.
struct Sentence {
    // Each array holds the text before the content, between content and target, and after the
    // target. Spaces belong to the pieces, since joining adds none.
    const char16_t* simplified[3];
    const char16_t* english[3];
    const char16_t* traditional[3];
};

// Takes the array by reference to keep its size of three in the type, so a template with another
// number of pieces does not compile. Each piece must end in a null character, because fromUtf16 is
// given no length. For DOMAIN with "a.com" and a target labelled "X", the English pieces give
// "Matches exact domain a.com, then uses X."
QString joined(const char16_t* const (&pieces)[3], const QString& content, const QString& target)
{
    return QString::fromUtf16(pieces[0]) + content + QString::fromUtf16(pieces[1]) + target
           + QString::fromUtf16(pieces[2]);
}

// Returns a reference to a static constant, so the result stays valid after the call. Content
// always comes before target in a template; a wording that needs the reverse order cannot be
// expressed with these three pieces.
const Sentence& sentenceFor(RuleAction action)
{
    static constexpr Sentence domainSuffix{{u"匹配 ", u" 以及它下面的所有子域名，命中后走", u"。"},
                                           {u"Matches ", u" and all subdomains, then uses ", u"."},
                                           {u"匹配 ", u" 以及它下面的所有子域名，命中後走", u"。"}};
    static constexpr Sentence domain{{u"只匹配完整域名 ", u"，命中后走", u"。"},
                                     {u"Matches exact domain ", u", then uses ", u"."},
                                     {u"只匹配完整域名 ", u"，命中後走", u"。"}};
    static constexpr Sentence keyword{{u"域名里包含 ", u" 时命中，命中后走", u"。"},
                                      {u"Matches domains containing ", u", then uses ", u"."},
                                      {u"域名裡包含 ", u" 時命中，命中後走", u"。"}};
    static constexpr Sentence ipRange{{u"匹配 IP 网段 ", u"，命中后走", u"。"},
                                      {u"Matches IP range ", u", then uses ", u"."},
                                      {u"匹配 IP 網段 ", u"，命中後走", u"。"}};
    static constexpr Sentence geoip{{u"按 IP 国家/地区库匹配 ", u"，命中后走", u"。"},
                                    {u"Matches ", u" by IP country or region database, then uses ", u"."},
                                    {u"按 IP 國家/地區庫匹配 ", u"，命中後走", u"。"}};
    static constexpr Sentence geosite{{u"按域名规则集 ", u" 匹配，命中后走", u"。"},
                                      {u"Matches domain rule set ", u", then uses ", u"."},
                                      {u"按域名規則集 ", u" 匹配，命中後走", u"。"}};
    static constexpr Sentence process{{u"桌面端按进程名 ", u" 匹配，命中后走", u"。"},
                                      {u"Matches desktop process ", u", then uses ", u"."},
                                      {u"桌面端按進程名 ", u" 匹配，命中後走", u"。"}};
    // The final rule has no content: its sentence starts with the first piece
    // and the empty content.
    static constexpr Sentence fallback{{u"最终兜底规则：前面的规则都没有命中时，流量走", u"", u"。"},
                                       {u"Final fallback: traffic uses ", u"", u" when no earlier rule matches."},
                                       {u"最終兜底規則：前面的規則都沒有命中時，流量走", u"", u"。"}};
    static constexpr Sentence other{
        {u"命中 ", u" 后走", u"。"}, {u"Matches ", u", then uses ", u"."}, {u"命中 ", u" 後走", u"。"}};
    switch (action) {
    case RuleAction::DOMAIN_SUFFIX:
        return domainSuffix;
    case RuleAction::DOMAIN:
        return domain;
    case RuleAction::DOMAIN_KEYWORD:
        return keyword;
    // Both address families share one sentence, as the content itself shows which one it is.
    case RuleAction::IP_CIDR:
    case RuleAction::IP_CIDR6:
        return ipRange;
    case RuleAction::GEOIP:
        return geoip;
    case RuleAction::GEOSITE:
        return geosite;
    case RuleAction::PROCESS_NAME:
        return process;
    case RuleAction::MATCH:
        return fallback;
    // RULE_SET, SUB_RULE and every kind without a case of its own get the general sentence. A
    // newly added action therefore lands here without a compiler error, and needs a case only if
    // it deserves its own wording.
    default:
        return other;
    }
}

} // namespace

QString ruleTargetLabel(const QString& target)
{
    switch (fixedTarget(target)) {
    case FixedTarget::direct:
        return u"直连"_s;
    case FixedTarget::reject:
        return u"拒绝"_s;
    case FixedTarget::global:
        return u"代理"_s;
    case FixedTarget::none:
        break;
    }
    // Returned unchanged, blanks and letter case included, so a group keeps the name its user gave
    // it.
    return target;
}

QString localizedRuleTargetLabel(const brand::TextContext& context, const QString& target)
{
    return brand::rx(context, ruleTargetLabel(target));
}

QColor ruleTargetColor(const QString& target)
{
    switch (fixedTarget(target)) {
    case FixedTarget::direct:
        return QColor::fromRgba(brand::successGreen);
    case FixedTarget::reject:
        return QColor::fromRgba(brand::dangerRed);
    // Takes in both global and none, so a group has the same colour as GLOBAL.
    default:
        return QColor::fromRgba(brand::brandGreen);
    }
}

std::optional<QString> ruleMatchText(const brand::TextContext& context, const Rule& rule)
{
    // A missing provider or content is passed on as an empty optional, not as a placeholder;
    // shownRuleText is what turns that into "-".
    switch (rule.ruleAction) {
    case RuleAction::MATCH:
        return brand::rx(context, u"最终匹配"_s);
    case RuleAction::RULE_SET:
        return rule.ruleProvider;
    default:
        return rule.content;
    }
}

std::optional<QString> ruleTarget(const Rule& rule)
{
    return rule.ruleAction == RuleAction::SUB_RULE ? rule.subRule : rule.ruleTarget;
}

QString shownRuleText(const std::optional<QString>& text)
{
    // Trimming comes before the emptiness test, so a text of blanks alone counts as missing.
    const QString trimmed = text ? text->trimmed() : QString();
    return trimmed.isEmpty() ? u"-"_s : trimmed;
}

QString ruleExplanation(const brand::TextContext& context, const Rule& rule)
{
    QString content;
    // For MATCH the content stays empty even if the rule carries one, because the fallback
    // template has no place for it: its first two pieces would otherwise enclose a stray text.
    if (rule.ruleAction != RuleAction::MATCH) {
        const auto& matched = rule.ruleAction == RuleAction::RULE_SET ? rule.ruleProvider : rule.content;
        content = matched.value_or(QString()).trimmed();
    }
    // The raw target is labelled here, not the result of shownRuleText, so a missing target leaves
    // a gap in the sentence instead of "-". The label is already in the view's language, and the
    // same label goes into all three versions.
    const QString target = localizedRuleTargetLabel(context, ruleTarget(rule).value_or(QString()));
    const Sentence& sentence = sentenceFor(rule.ruleAction);
    return brand::tx(context, joined(sentence.simplified, content, target), joined(sentence.english, content, target),
                     joined(sentence.traditional, content, target));
}

} // namespace tovra::pages::settings
