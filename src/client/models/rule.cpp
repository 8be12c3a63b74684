/*
 * Converts routing rules between a comma-separated line and separate parts, and gives a rule
 * without a sort key a new one. parse() and rawValue() share the keyword texts, and both choose by
 * action which member holds the matched value and which the target, so a change to one side needs
 * its match on the other. A line need not come back unchanged: spaces around parts are dropped,
 * and options are written only for actions that take them.
 */
#include "models/rule.h"

#include "common/indexing.h"
#include "common/snowflake.h"

#include <QHash>
#include <QStringList>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tovra {
namespace {

// Rule keywords as a line spells them; exact, case-sensitive.
std::optional<RuleAction> actionForKeyword(const QString& keyword)
{
    // Built once, on first use, from the enum's own values, so a new action needs no change here.
    static const QHash<QString, RuleAction> byKeyword = [] {
        QHash<QString, RuleAction> out;
        for (auto action : enumValues<RuleAction>())
            out.insert(ruleActionConfigText(action), action);
        return out;
    }();
    auto it = byKeyword.constFind(keyword);
    if (it == byKeyword.cend())
        return std::nullopt;
    return *it;
}

} // namespace

Rule Rule::parse(const QString& line, std::optional<qint64> id)
{
    Rule rule;
    rule.id = Snowflake::buildId(id);
    // An empty line is no error: it gives a DOMAIN rule without content that targets DIRECT.
    if (line.isEmpty()) {
        rule.ruleTarget = u"DIRECT"_s;
        return rule;
    }

    QStringList positional;
    for (const QString& part : line.split(u',')) {
        const QString trimmed = part.trimmed();
        if (trimmed == u"src")
            rule.src = true;
        else if (trimmed == u"no-resolve")
            rule.noResolve = true;
        else if (!part.isEmpty())
            positional.append(trimmed);
    }
    if (positional.size() < 2)
        throw std::invalid_argument("Invalid rule line, it needs a kind and a target: " + line.toStdString());

    // "DOMAIN-SUFFIX,example.com,PROXY" leaves three parts: the keyword, the content at index 1
    // and the target at the end. In a two-part line such as "MATCH,PROXY" the last two coincide,
    // so PROXY lands in both content and ruleTarget; rawValue() ignores the content of a MATCH
    // rule and writes it once.
    rule.ruleAction = actionForKeyword(positional.front()).value_or(RuleAction::DOMAIN);
    if (rule.ruleAction == RuleAction::SUB_RULE)
        rule.subRule = positional.back();
    else
        rule.ruleTarget = positional.back();
    if (rule.ruleAction == RuleAction::RULE_SET)
        rule.ruleProvider = positional[1];
    else
        rule.content = positional[1];
    return rule;
}

QString Rule::rawValue() const
{
    if (ruleAction == RuleAction::MATCH)
        return ruleTarget ? u"MATCH,"_s + *ruleTarget : u"MATCH"_s;

    QStringList parts{ruleActionConfigText(ruleAction)};
    const auto& matched = ruleAction == RuleAction::RULE_SET ? ruleProvider : content;
    const auto& target = ruleAction == RuleAction::SUB_RULE ? subRule : ruleTarget;
    if (matched)
        parts.append(*matched);
    if (target)
        parts.append(*target);
    if (hasParams(ruleAction)) {
        if (src)
            parts.append(u"src"_s);
        if (noResolve)
            parts.append(u"no-resolve"_s);
    }
    return parts.join(u',');
}

Rule Rule::autoOrder(const std::optional<QString>& firstKey) const
{
    if (order && !order->isEmpty())
        return *this;
    Rule out = *this;
    // An empty first key orders like no key at all.
    const auto bound = firstKey && !firstKey->isEmpty() ? firstKey : std::nullopt;
    out.order = indexing().generateKeyBetween(std::nullopt, bound);
    return out;
}

} // namespace tovra
