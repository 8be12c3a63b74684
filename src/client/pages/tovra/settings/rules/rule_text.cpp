#include "pages/tovra/settings/rules/rule_text.h"

#include "enum/enum.h"

#include <QStringTokenizer>

using namespace Qt::StringLiterals;

namespace tovra::pages {

RuleFormatError::RuleFormatError(const QString& message) : std::runtime_error(message.toStdString()), message_(message)
{}

QString RuleFormatError::toString() const { return u"RuleFormatError: "_s + message_; }

QString normalizePolicy(const QString& policy)
{
    const QString upper = policy.trimmed().toUpper();
    return upper == u"PROXY" ? u"GLOBAL"_s : upper;
}

QString normalizeRuleText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        throw RuleFormatError(u"规则不能为空"_s);
    if (!trimmed.contains(u','))
        return u"DOMAIN-SUFFIX,"_s + trimmed + u",GLOBAL"_s;

    // The parts are walked as views: a line of many commas costs its own
    // length, not a string per part.
    auto parts = QStringTokenizer{QStringView(trimmed), u','};
    auto part = parts.begin();
    QString type = part->trimmed().toString().toUpper();
    if (type == u"FINAL")
        type = u"MATCH"_s;
    if (!ruleActionFromConfigText(type))
        throw RuleFormatError(u"未知规则类型："_s + type);
    ++part;

    if (type == u"MATCH") {
        if (part == parts.end() || part->trimmed().isEmpty())
            throw RuleFormatError(u"最终规则需要选择策略"_s);
        return u"MATCH,"_s + normalizePolicy(part->trimmed().toString());
    }

    const auto content = part != parts.end() ? part->trimmed() : QStringView();
    if (part != parts.end())
        ++part;
    const auto policy = part != parts.end() ? part->trimmed() : QStringView();
    if (content.isEmpty() || policy.isEmpty())
        throw RuleFormatError(u"规则需要包含类型、匹配内容、策略"_s);
    ++part;

    QString line;
    line.reserve(trimmed.size());
    line += type;
    line += u',';
    line += content;
    line += u',';
    line += normalizePolicy(policy.toString());
    for (; part != parts.end(); ++part) {
        line += u',';
        line += part->trimmed();
    }
    return line;
}

Rule parseRuleText(const QString& text)
{
    const QString line = normalizeRuleText(text);
    try {
        return Rule::parse(line);
    } catch (const std::exception& error) {
        throw RuleFormatError(QString::fromStdString(error.what()));
    }
}

std::optional<QString> quickRuleLine(const RuleKind& kind, const QString& content, const QString& policy,
                                     bool noResolve)
{
    if (!kind.needsContent)
        return kind.type + u',' + policy;
    const QString trimmed = content.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QString line = kind.type + u',' + trimmed + u',' + policy;
    if (kind.offersNoResolve && noResolve)
        line += u",no-resolve"_s;
    return line;
}

std::variant<QList<Rule>, RuleImportFailure> importRuleLines(const QString& text)
{
    QList<Rule> rules;
    qsizetype number = 0;
    for (QStringView line : QStringTokenizer{QStringView(text), u'\n'}) {
        ++number;
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#') || trimmed.startsWith(u"//"))
            continue;
        try {
            rules.append(parseRuleText(trimmed.toString()));
        } catch (const RuleFormatError& error) {
            return RuleImportFailure{number, error.toString()};
        }
    }
    return rules;
}

} // namespace tovra::pages
