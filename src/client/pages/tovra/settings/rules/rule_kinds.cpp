/*
 * Holds the fixed tables of rule kinds and policies the editor offers, and turns them into options
 * for a selector. The tables keep their texts in simplified Chinese and are built once, so
 * translation happens whenever options are made from them for a given context. Lookups compare the
 * untranslated type or value, never the label, and an unknown one falls back to the first entry,
 * which makes the order of entries matter.
 */
#include "pages/tovra/settings/rules/rule_kinds.h"

#include "pages/tovra/brand/tovra_rule_l10n.h"

#include <array>

using namespace Qt::StringLiterals;

namespace tovra::pages::settings {

namespace {

QString ruleText(const brand::TextContext& context, const QString& text)
{
    return brand::tovraRuleText(text, context.isEnglish, context.isTraditionalChinese);
}

} // namespace

std::span<const RuleKind> ruleKinds()
{
    // Built on the first call and kept for the rest of the program, so spans and references into
    // it stay valid. The first row doubles as the default of ruleKindFor. The size must follow the
    // rows: a tenth row without raising it does not compile, while a size too large leaves an
    // entry with an empty type at the end.
    static const std::array<RuleKind, 9> kinds{{
        {u"DOMAIN-SUFFIX"_s, u"域名后缀"_s, u"匹配主域名和全部子域名"_s, u"example.com"_s, u"language"_s, false, true},
        {u"DOMAIN"_s, u"完整域名"_s, u"只匹配这个完整域名"_s, u"www.example.com"_s, u"public"_s, false, true},
        {u"DOMAIN-KEYWORD"_s, u"域名关键词"_s, u"域名里包含关键词就生效"_s, u"github"_s, u"search"_s, false, true},
        {u"IP-CIDR"_s, u"IPv4/CIDR"_s, u"匹配 IPv4 网段"_s, u"192.168.1.1/32"_s, u"router"_s, true, true},
        {u"IP-CIDR6"_s, u"IPv6/CIDR"_s, u"匹配 IPv6 网段"_s, u"2001:db8::1/128"_s, u"settings_ethernet"_s, true, true},
        {u"GEOIP"_s, u"GEOIP"_s, u"按国家/地区 IP 库匹配"_s, u"CN"_s, u"flag"_s, true, true},
        {u"GEOSITE"_s, u"GEOSITE"_s, u"按域名规则集匹配"_s, u"geolocation-!cn"_s, u"explore"_s, false, true},
        {u"PROCESS-NAME"_s, u"进程名"_s, u"桌面端按进程名匹配"_s, u"chrome.exe"_s, u"apps"_s, false, true},
        {u"MATCH"_s, u"最终规则"_s, u"没有命中前面规则时使用"_s, QString(), u"call_split"_s, false, false},
    }};
    return kinds;
}

std::span<const RulePolicy> rulePolicies()
{
    static const std::array<RulePolicy, 3> policies{{
        {u"GLOBAL"_s, u"代理"_s, u"走当前节点策略"_s},
        {u"DIRECT"_s, u"直连"_s, u"不经过代理"_s},
        {u"REJECT"_s, u"拒绝"_s, u"直接拦截"_s},
    }};
    return policies;
}

const RuleKind& ruleKindFor(const QString& type)
{
    // The comparison is exact and case-sensitive. "GEOIP" finds its row, while "geoip" or a type
    // absent from the table, such as "RULE-SET", yields DOMAIN-SUFFIX; a caller that must tell the
    // difference can compare the returned type with its own.
    for (const RuleKind& kind : ruleKinds()) {
        if (kind.type == type)
            return kind;
    }
    return ruleKinds().front();
}

QList<RuleSelectOption> ruleKindOptions(const brand::TextContext& context, std::span<const RuleKind> kinds)
{
    QList<RuleSelectOption> options;
    options.reserve(qsizetype(kinds.size()));
    // The type serves as both value and description and stays untranslated; only the label goes
    // through the dictionary.
    for (const RuleKind& kind : kinds)
        options.append({kind.type, ruleText(context, kind.label), kind.type});
    return options;
}

QList<RuleSelectOption> rulePolicyOptions(const brand::TextContext& context, std::span<const RulePolicy> policies)
{
    QList<RuleSelectOption> options;
    options.reserve(qsizetype(policies.size()));
    for (const RulePolicy& policy : policies)
        options.append({policy.policy, ruleText(context, policy.label), ruleText(context, policy.description)});
    return options;
}

qsizetype indexOfRuleOption(const QList<RuleSelectOption>& options, const QString& value)
{
    // With duplicate values the first one wins.
    for (qsizetype i = 0; i < options.size(); ++i) {
        if (options[i].value == value)
            return i;
    }
    return -1;
}

QString shownRuleOption(const QList<RuleSelectOption>& options, const QString& value)
{
    // Must come before the lookup below, which falls back to index 0 and needs at least one option
    // there.
    if (options.isEmpty())
        return {};
    // An unknown value gives -1, which is raised to 0, so the first option is shown. With the
    // policies above, a value of "Proxy" shows the GLOBAL entry.
    const RuleSelectOption& shown = options[std::max<qsizetype>(indexOfRuleOption(options, value), 0)];
    return shown.label + u"  "_s + shown.description;
}

QString ruleFinalCardText(const brand::TextContext& context, const QString& policyLabel)
{
    // The label is inserted as given in all three versions, so the caller passes it already
    // translated. The versions go in the order simplified, English, traditional, each with its own
    // quotation marks.
    return brand::tx(context, u"最终规则不需要填写匹配内容，未命中的流量将使用“"_s + policyLabel + u"”。"_s,
                     u"Final rule does not need match content. Unmatched traffic will use \""_s + policyLabel
                         + u"\"."_s,
                     u"最終規則不需要填寫匹配內容，未命中的流量將使用「"_s + policyLabel + u"」。"_s);
}

} // namespace tovra::pages::settings
