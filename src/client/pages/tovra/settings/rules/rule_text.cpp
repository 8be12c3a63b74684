#include "pages/tovra/settings/rules/rule_text.h"

#include "pages/tovra/settings/rules/code_points.h"
#include "pages/tovra/settings/rules/rule_content.h"

#include "enum/enum.h"

#include <QStringTokenizer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tovra::pages::settings {

RuleFormatError::RuleFormatError(const QString& message) : std::runtime_error(message.toStdString()), message_(message)
{}

namespace {

// Upper case for ASCII letters only: a letter of another script that upper-
// cases to ASCII (the dotless i, the long s) would otherwise turn a word the
// user wrote into a keyword or a policy they did not write.
QString asciiUpper(QStringView text)
{
    QString upper = text.toString();
    for (QChar& c : upper) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    }
    return upper;
}

bool isRuleOption(QStringView part) { return part == u"no-resolve" || part == u"src"; }

QString unrecognisedPart(QStringView part) { return u"规则含有无法识别的部分："_s + part.toString(); }

// A part after the policy that is no option: most often the rest of a
// content that held a comma, cut off there and read on as the policy.
QString partAfterPolicy(QStringView part)
{
    return unrecognisedPart(part)
           + u"。每行规则在逗号处拆开，匹配内容里的逗号会把内容拆成几部分；策略之后只能写 no-resolve 或 src"_s;
}

// A line without a comma is read as a domain; one that is a single word
// in another script would name a whole top-level domain, which is what the
// headings of rule lists are written with.
void checkBareLine(const QString& line)
{
    const bool dotted = std::any_of(line.begin(), line.end(), [](QChar c) {
        return c == u'.' || c == QChar(0x3002) || c == QChar(0xFF0E) || c == QChar(0xFF61);
    });
    const bool ascii = std::all_of(line.begin(), line.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (dotted || ascii)
        return;
    const QString refused = u"“%1”不是一条规则：没有逗号的一行按域名后缀读，"_s.arg(quotedRuleText(line, 64));
    // The way to write it as a top-level domain is offered only for a word
    // that can be one: other advice would lead to a second refusal.
    try {
        checkedRuleContent(RuleAction::DOMAIN_SUFFIX, line);
    } catch (const RuleFormatError& error) {
        throw RuleFormatError(refused + u"而它不能是域名（"_s + error.message() + u"）"_s);
    }
    throw RuleFormatError(refused
                          + u"而一个没有点的词会成为整个顶级域名，所有以它结尾的网站都会走代理。"
                            u"如果要的就是这个顶级域名，请写成 DOMAIN-SUFFIX,%1,策略"_s.arg(quotedRuleText(line, 64)));
}

// The most group names a refusal lists: a configuration may hold hundreds.
constexpr qsizetype kListedGroups = 30;

// Why a policy was refused, with every policy the user can write instead.
RuleFormatError unresolvedPolicy(QStringView policy, const QStringList& groups, bool splitContent)
{
    QString text =
        u"策略“%1”在当前配置里不存在，核心无法使用它。可以写的策略：PROXY（代理）、DIRECT（直连）、REJECT（拒绝）"_s
            .arg(quotedRuleText(policy, 64));
    if (groups.isEmpty()) {
        text += u"；现在没有已加载的配置，策略组要在配置加载后才能写"_s;
    } else {
        QStringList listed;
        qsizetype named = 0;
        for (const QString& group : groups) {
            if (builtInRulePolicies().contains(group))
                continue;
            if (++named <= kListedGroups)
                listed.append(quotedRuleText(group, 64));
        }
        if (named > 0)
            text += u"，以及当前配置的策略组（大小写须一致）："_s + listed.join(u"、"_s);
        if (named > kListedGroups)
            text += u" 等 %1 个"_s.arg(named);
    }
    if (splitContent)
        text += u"。每行规则在逗号处拆开：匹配内容里的逗号会把内容拆开，逗号后面的部分被当成了策略"_s;
    return RuleFormatError(text);
}

// The policy as the core will read it, or a refusal: a built-in one in its
// canonical form, else the group of the configuration in hand it names
// exactly (kept as written: the core compares names letter by letter).
QString resolvedPolicy(QStringView written, const QStringList& groups, bool splitContent)
{
    const QString canonical = normalizePolicy(written.toString());
    if (builtInRulePolicies().contains(canonical))
        return canonical;
    const QString trimmed = written.trimmed().toString();
    if (groups.contains(trimmed))
        return trimmed;
    throw unresolvedPolicy(trimmed, groups, splitContent);
}

} // namespace

QString normalizePolicy(const QString& policy)
{
    const QString upper = asciiUpper(policy.trimmed());
    return upper == u"PROXY" ? u"GLOBAL"_s : upper;
}

const QStringList& builtInRulePolicies()
{
    static const QStringList policies{u"GLOBAL"_s, u"DIRECT"_s, u"REJECT"_s};
    return policies;
}

QString normalizeRuleText(const QString& text, const QStringList& groups)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        throw RuleFormatError(u"规则不能为空"_s);
    if (!trimmed.contains(u',')) {
        checkBareLine(trimmed);
        return u"DOMAIN-SUFFIX,"_s + trimmed + u",GLOBAL"_s;
    }

    // The parts are walked as views: a line of many commas costs its own
    // length, not a string per part.
    auto parts = QStringTokenizer{QStringView(trimmed), u','};
    auto part = parts.begin();
    QString type = asciiUpper(part->trimmed());
    if (type == u"FINAL")
        type = u"MATCH"_s;
    const std::optional<RuleAction> action = ruleActionFromConfigText(type);
    if (!action)
        throw RuleFormatError(u"未知规则类型："_s + type);
    ++part;

    if (type == u"MATCH") {
        if (part == parts.end() || part->trimmed().isEmpty())
            throw RuleFormatError(u"最终规则需要选择策略"_s);
        return u"MATCH,"_s + resolvedPolicy(part->trimmed(), groups, false);
    }

    const auto content = part != parts.end() ? part->trimmed() : QStringView();
    // Before the parts are counted: a kind whose content holds commas is cut
    // apart there, and the parts would tell of something else.
    checkRuleKind(*action, content);
    if (part != parts.end())
        ++part;
    const auto policy = part != parts.end() ? part->trimmed() : QStringView();
    if (content.isEmpty() || policy.isEmpty())
        throw RuleFormatError(u"规则需要包含类型、匹配内容、策略"_s);
    // The core reads these words as options wherever they stand: as the
    // content they would leave the rule without one.
    if (isRuleOption(content))
        throw RuleFormatError(unrecognisedPart(content));
    ++part;

    QString options;
    for (; part != parts.end(); ++part) {
        // Anything after the policy but an option would be read as the
        // policy, and the core would refuse the whole configuration.
        const QStringView option = part->trimmed();
        if (option.isEmpty())
            continue; // the core reads nothing there either
        if (!isRuleOption(option))
            throw RuleFormatError(partAfterPolicy(option));
        options += u',';
        options += option;
    }
    // After the parts beyond it: a part there tells of a split content more
    // plainly than the policy it moved on.
    const QString resolved = resolvedPolicy(policy, groups, contentMayHoldComma(*action));
    QString line;
    line.reserve(trimmed.size());
    line += type;
    line += u',';
    line += content;
    line += u',';
    line += resolved;
    line += options;
    return line;
}

Rule parseRuleText(const QString& text, const QStringList& groups)
{
    // Before anything reads it: a type or a content holding a character that
    // cannot be seen would otherwise be refused for what the user sees.
    checkRuleVisible(text);
    const QString line = normalizeRuleText(text, groups);
    Rule rule;
    try {
        rule = Rule::parse(line);
    } catch (const std::exception& error) {
        throw RuleFormatError(QString::fromStdString(error.what()));
    }
    // Stored only when it reads back as written: the content and the policy
    // intact.
    const QStringList parts = line.split(u',');
    const bool match = rule.ruleAction == RuleAction::MATCH;
    const auto& content = rule.ruleAction == RuleAction::RULE_SET ? rule.ruleProvider : rule.content;
    const auto& target = rule.ruleAction == RuleAction::SUB_RULE ? rule.subRule : rule.ruleTarget;
    const QString wantedTarget = match ? parts.value(1) : parts.value(2);
    if (target != wantedTarget || (!match && content != parts.value(1)))
        throw RuleFormatError(unrecognisedPart(line));
    if (!match) {
        // A domain in another script is stored in the form the core matches.
        const QString stored = checkedRuleContent(rule.ruleAction, parts.value(1));
        if (rule.content && stored != *rule.content)
            rule.content = stored;
    }
    // A group's name is the core's own, in whatever script it is written.
    if (!groups.contains(wantedTarget))
        checkRuleTarget(wantedTarget);
    return rule;
}

void checkQuickRuleContent(const RuleKind& kind, const QString& content)
{
    if (kind.needsContent && content.contains(u','))
        throw RuleFormatError(
            u"匹配内容不能含有逗号：每行规则在逗号处分成类型、匹配内容和策略，内容里的逗号会把它拆开："_s
            + quotedRuleText(content.trimmed(), 64));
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

namespace {

// A line of an import that holds a rule: not blank, not a comment.
bool holdsRule(QStringView line)
{
    const QStringView trimmed = line.trimmed();
    return !trimmed.isEmpty() && !trimmed.startsWith(u'#') && !trimmed.startsWith(u"//");
}

// The line and paragraph separators too: the import field's document ends a
// line at them, and a held text is read as the field would read it.
bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// Calls `take` with each line of the text, without its line end (CR LF, LF
// or a lone CR, as the import field's document reads them when it edits the
// text), until it gives false. A text that ends with a line end has an empty
// last line.
template <typename Take>
void forEachLine(QStringView text, Take take)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isLineEnd(text[i]))
            continue;
        if (!take(text.sliced(start, i - start)))
            return;
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    take(text.sliced(start));
}

qsizetype lineEnds(QStringView text)
{
    qsizetype lines = 0;
    forEachLine(text, [&](QStringView) {
        ++lines;
        return true;
    });
    return lines - 1;
}

} // namespace

QString RuleImportFailure::message() const { return text + u"\n该行内容："_s + quoted; }

bool importTextFits(QStringView text)
{
    if (text.size() > kMaxImportTextLength)
        return false;
    // Fewer lines than the bound hold fewer rules too.
    if (lineEnds(text) < kMaxImportRules)
        return true;
    qsizetype rules = 0;
    forEachLine(text, [&](QStringView line) { return !holdsRule(line) || ++rules <= kMaxImportRules; });
    return rules <= kMaxImportRules;
}

bool importTextHeld(QStringView text)
{
    return text.size() > kEditableImportLength || lineEnds(text) >= kEditableImportLines;
}

qsizetype importLineCount(QStringView text)
{
    if (text.isEmpty())
        return 0;
    return lineEnds(text) + (isLineEnd(text.back()) ? 0 : 1);
}

QString importPreview(QStringView text)
{
    QString shown;
    qsizetype lines = 0;
    forEachLine(text, [&](QStringView line) {
        if (lines == kImportPreviewLines)
            return false;
        if (lines++ > 0)
            shown += u'\n';
        shown += line.left(kImportPreviewWidth);
        return true;
    });
    return shown;
}

QStringList importTail(QStringView text)
{
    // The last lines' views, the oldest dropped as a new one comes.
    QList<QStringView> last;
    forEachLine(text, [&](QStringView line) {
        if (last.size() == kImportTailLines)
            last.removeFirst();
        last.append(line);
        return true;
    });
    QStringList shown;
    for (QStringView line : last) {
        if (line.size() <= kImportPreviewWidth) {
            shown.append(line.toString());
            continue;
        }
        const QStringView end = line.sliced(boundaryAfter(line, line.size() - kImportPreviewWidth));
        shown.append(u"…"_s + end.toString());
    }
    return shown;
}

QString withoutLastCharacter(const QString& text)
{
    if (text.isEmpty())
        return text;
    if (text.endsWith(u"\r\n"_s))
        return text.chopped(2);
    return text.left(boundaryBefore(text, text.size() - 1));
}

RuleImport importRuleLines(const QString& text, const QStringList& groups)
{
    if (text.size() > kMaxImportTextLength)
        return RuleImportTooLarge{};
    QList<Rule> rules;
    // At most one rule a line, and no more than the bound: the list never
    // grows (and moves) on the way.
    rules.reserve(std::min(lineEnds(text) + 1, kMaxImportRules));
    qsizetype number = 0;
    std::optional<RuleImport> stopped;
    forEachLine(text, [&](QStringView line) {
        ++number;
        if (!holdsRule(line))
            return true;
        Rule rule;
        try {
            rule = parseRuleText(line.trimmed().toString(), groups);
        } catch (const RuleFormatError& error) {
            stopped = RuleImportFailure{number, error.message(), quotedRuleText(line.trimmed(), kImportPreviewWidth)};
            return false;
        }
        if (rules.size() == kMaxImportRules) {
            stopped = RuleImportTooLarge{};
            return false;
        }
        rules.append(std::move(rule));
        return true;
    });
    if (stopped)
        return *std::move(stopped);
    return rules;
}

} // namespace tovra::pages::settings
