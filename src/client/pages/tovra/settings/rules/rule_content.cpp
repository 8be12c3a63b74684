#include "pages/tovra/settings/rules/rule_content.h"

#include "pages/tovra/settings/rules/rule_text.h"

#include <QHostAddress>
#include <QStringTokenizer>
#include <QUrl>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace tovra::pages::settings {

namespace {

enum class Form {
    domain,   // labels of 1-63 letters, digits, "-" or "_", 253 in all
    keyword,  // a piece of a domain: its characters and dots
    subnet,   // an IPv4 or IPv6 address, "/" and a prefix length
    ports,    // ports and ranges of ports, separated by "/"
    number,   // a decimal number (an AS number)
    code,     // a short code or set name ("CN", "geolocation-!cn")
    regex,    // a regular expression: any printable text
    text,     // any printable text
    notTaken, // a content of its own commas: no line gives it whole
};

struct ContentForm {
    Form form;
    qsizetype longest;
    QString name; // what the message calls the content
};

ContentForm formOf(RuleAction action)
{
    switch (action) {
    case RuleAction::DOMAIN:
    case RuleAction::DOMAIN_SUFFIX:
        return {Form::domain, 253, u"域名"_s};
    case RuleAction::DOMAIN_KEYWORD:
        return {Form::keyword, 253, u"域名关键词"_s};
    case RuleAction::IP_CIDR:
    case RuleAction::IP_CIDR6:
    case RuleAction::IP_SUFFIX:
    case RuleAction::SRC_IP_CIDR:
    case RuleAction::SRC_IP_SUFFIX:
        return {Form::subnet, 64, u"网段"_s};
    case RuleAction::DST_PORT:
    case RuleAction::SRC_PORT:
    case RuleAction::IN_PORT:
        return {Form::ports, kMaxRuleNameLength, u"端口"_s};
    case RuleAction::IP_ASN:
    case RuleAction::SRC_IP_ASN:
        return {Form::number, 10, u"ASN"_s};
    case RuleAction::GEOIP:
    case RuleAction::SRC_GEOIP:
        return {Form::code, 64, u"国家/地区代码"_s};
    case RuleAction::GEOSITE:
        return {Form::code, kMaxRuleNameLength, u"规则集名称"_s};
    case RuleAction::PROCESS_NAME:
        return {Form::text, kMaxRuleNameLength, u"进程名"_s};
    case RuleAction::PROCESS_PATH:
        return {Form::text, kMaxRuleContentLength, u"匹配内容"_s};
    case RuleAction::DOMAIN_REGEX:
    case RuleAction::PROCESS_PATH_REGEX:
    case RuleAction::PROCESS_NAME_REGEX:
        return {Form::regex, kMaxRuleContentLength, u"匹配内容"_s};
    case RuleAction::AND:
    case RuleAction::OR:
    case RuleAction::NOT:
    case RuleAction::SUB_RULE:
        return {Form::notTaken, 0, u"匹配内容"_s};
    default:
        return {Form::text, kMaxRuleNameLength, u"匹配内容"_s};
    }
}

bool isAsciiAlphanumeric(char32_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'); }

bool isDigits(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool isPrintableAscii(char32_t c) { return c >= 0x20 && c <= 0x7E; }

// Characters that cannot be seen, or not told apart from others: controls,
// format characters (zero-width ones, direction marks), the blanks and line
// separators beyond the ASCII blank, unpaired surrogates, the replacement
// character, and the default-ignorable fillers and variation selectors.
bool isInvisible(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == QChar::ReplacementCharacter || QChar::isSurrogate(c))
        return true;
    if (c < 0x80)
        return false;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        break;
    }
    return c == 0x034F || c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 || (c >= 0x180B && c <= 0x180F)
           || c == 0x3164 || c == 0xFFA0 || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

// The code point at `i`, and how many UTF-16 units it takes. A surrogate
// without its pair is a code point of its own.
qsizetype codePointWidth(QStringView text, qsizetype i)
{
    return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
}

char32_t codePointAt(QStringView text, qsizetype i)
{
    return codePointWidth(text, i) == 2 ? QChar::surrogateToUcs4(text[i], text[i + 1]) : char32_t(text[i].unicode());
}

// The first code point of a text for which `test` holds.
template <typename Test>
std::optional<char32_t> firstWhere(QStringView text, Test test)
{
    for (qsizetype i = 0; i < text.size(); i += codePointWidth(text, i)) {
        if (const char32_t c = codePointAt(text, i); test(c))
            return c;
    }
    return std::nullopt;
}

QString codePoint(char32_t c) { return u"U+"_s + QString::number(uint(c), 16).toUpper().rightJustified(4, u'0'); }

// A character that cannot stand where it stands, named by its code point:
// shown too where it can be seen.
RuleFormatError refusedCharacter(const QString& name, char32_t c, const QString& why = {})
{
    if (c == QChar::ReplacementCharacter)
        return RuleFormatError(u"规则含有替换字符 U+FFFD：这里原来的字符无法读取，已经丢失"_s);
    if (isInvisible(c))
        return RuleFormatError(u"规则含有看不见的字符 %1（控制字符、零宽字符、方向标记或特殊空白）"_s.arg(codePoint(c)));
    return RuleFormatError(u"%1只能使用 ASCII 字符，不能含有“%2”（%3）%4"_s.arg(name, QString::fromUcs4(&c, 1),
                                                                           codePoint(c), why));
}

bool isDomainCharacter(char32_t c) { return isAsciiAlphanumeric(c) || c == u'-' || c == u'_'; }

bool isDomain(QStringView text)
{
    for (QStringView label : QStringTokenizer{text, u'.'}) {
        if (label.isEmpty() || label.size() > 63
            || !std::all_of(label.begin(), label.end(), [](QChar c) { return isDomainCharacter(c.unicode()); }))
            return false;
    }
    return true;
}

// What a domain in another script may hold: letters, marks and digits of any
// script, the characters of an ASCII domain, and the full stops IDNA reads
// as dots.
bool isWideDomainCharacter(char32_t c)
{
    if (c < 0x80)
        return isDomainCharacter(c) || c == u'.';
    if (isInvisible(c))
        return false;
    if (c == 0x3002 || c == 0xFF0E || c == 0xFF61)
        return true;
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
        return true;
    default:
        return false;
    }
}

bool isKeyword(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return isDomainCharacter(c.unicode()) || c == u'.'; });
}

// A decimal number up to `most`, without leading zeros.
bool isNumberUpTo(QStringView text, qulonglong most)
{
    if (!isDigits(text) || text.size() > 10 || (text.size() > 1 && text.front() == u'0'))
        return false;
    return text.toULongLong() <= most;
}

bool isIpv4(QStringView text)
{
    qsizetype parts = 0;
    for (QStringView part : QStringTokenizer{text, u'.'}) {
        if (++parts > 4 || !isNumberUpTo(part, 255))
            return false;
    }
    return parts == 4;
}

bool isIpv6(QStringView text)
{
    // No zone: a rule matches addresses, not interfaces.
    if (!text.contains(u':') || text.contains(u'%'))
        return false;
    QHostAddress address;
    return address.setAddress(text.toString()) && address.protocol() == QAbstractSocket::IPv6Protocol;
}

bool isSubnet(QStringView text)
{
    const qsizetype slash = text.indexOf(u'/');
    if (slash < 0)
        return false;
    const QStringView address = text.left(slash);
    const QStringView prefix = text.sliced(slash + 1);
    if (isIpv4(address))
        return isNumberUpTo(prefix, 32);
    return isIpv6(address) && isNumberUpTo(prefix, 128);
}

bool isPorts(QStringView text)
{
    for (QStringView item : QStringTokenizer{text, u'/'}) {
        const qsizetype dash = item.indexOf(u'-');
        if (dash < 0) {
            if (!isNumberUpTo(item, 65535))
                return false;
            continue;
        }
        const QStringView from = item.left(dash);
        const QStringView to = item.sliced(dash + 1);
        if (!isNumberUpTo(from, 65535) || !isNumberUpTo(to, 65535) || from.toUInt() > to.toUInt())
            return false;
    }
    return true;
}

bool isCode(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return isAsciiAlphanumeric(c.unicode()) || c == u'-' || c == u'_' || c == u'!' || c == u'@' || c == u'.'
               || c == u':';
    });
}

bool hasForm(Form form, QStringView text)
{
    switch (form) {
    case Form::domain:
        return isDomain(text);
    case Form::keyword:
        return isKeyword(text);
    case Form::subnet:
        return isSubnet(text);
    case Form::ports:
        return isPorts(text);
    case Form::number:
        return isNumberUpTo(text, 4294967295ULL);
    case Form::code:
        return isCode(text);
    case Form::regex:
    case Form::text:
        return true;
    case Form::notTaken:
        return false;
    }
    return false;
}

RuleFormatError tooLong(const ContentForm& form)
{
    return RuleFormatError(u"%1过长：最多 %2 个字符"_s.arg(form.name).arg(form.longest));
}

RuleFormatError malformed(const ContentForm& form, QStringView content)
{
    return RuleFormatError(form.name + u"格式错误："_s + quotedRuleText(content, 64));
}

// A domain in another script as the core matches it: its ASCII form, made by
// IDNA (UTS #46, nontransitional) from the domain as a whole.
QString asciiDomain(const ContentForm& form, QStringView content)
{
    // Every character of a domain gives at least one of its ASCII form: a
    // longer text has none within the bound, and is not converted.
    if (content.size() > kMaxRuleContentLength)
        throw tooLong(form);
    if (const auto wrong = firstWhere(content, [](char32_t c) { return !isWideDomainCharacter(c); })) {
        if (isInvisible(*wrong))
            throw refusedCharacter(form.name, *wrong);
        throw RuleFormatError(u"%1不能含有“%2”（%3）"_s.arg(form.name, QString::fromUcs4(&*wrong, 1),
                                                              codePoint(*wrong)));
    }
    const QString ascii = QString::fromLatin1(QUrl::toAce(content.toString()));
    if (ascii.isEmpty())
        throw RuleFormatError(form.name + u"没有有效的 ASCII 形式："_s + quotedRuleText(content, 64));
    if (ascii.size() > form.longest)
        throw tooLong(form);
    if (!isDomain(ascii))
        throw malformed(form, content);
    return ascii;
}

} // namespace

void checkRuleVisible(QStringView line)
{
    for (QStringView part : QStringTokenizer{line, u','}) {
        if (const auto unseen = firstWhere(part.trimmed(), isInvisible))
            throw refusedCharacter({}, *unseen);
    }
}

void checkRuleKind(RuleAction action, QStringView content)
{
    const ContentForm form = formOf(action);
    if (form.form == Form::notTaken)
        throw RuleFormatError(u"编辑器不支持 %1 规则：它的内容本身含有逗号，而每行规则都在逗号处拆分"_s.arg(
            ruleActionConfigText(action)));
    // "{2,5}" split at its comma leaves a "{" that no "}" closes.
    if (form.form == Form::regex && content.lastIndexOf(u'{') > content.lastIndexOf(u'}'))
        throw RuleFormatError(u"编辑器不支持含有 {m,n} 的正则表达式：其中的逗号会把规则在这里拆开"_s);
}

QString checkedRuleContent(RuleAction action, QStringView content)
{
    const ContentForm form = formOf(action);
    if (const auto wide = firstWhere(content, [](char32_t c) { return !isPrintableAscii(c); })) {
        if (form.form == Form::domain && !isInvisible(*wide))
            return asciiDomain(form, content);
        if (form.form == Form::keyword)
            throw refusedCharacter(form.name, *wide, u"：其他文字的域名按 ASCII 形式匹配，关键词对应不到它的一部分"_s);
        throw refusedCharacter(form.name, *wide);
    }
    if (form.form == Form::notTaken)
        checkRuleKind(action, content);
    if (content.size() > form.longest)
        throw tooLong(form);
    if (!hasForm(form.form, content))
        throw malformed(form, content);
    return content.toString();
}

void checkRuleTarget(QStringView target)
{
    if (target.size() > kMaxRuleNameLength)
        throw RuleFormatError(u"策略过长：最多 %1 个字符"_s.arg(kMaxRuleNameLength));
    if (const auto wide = firstWhere(target, [](char32_t c) { return !isPrintableAscii(c); }))
        throw refusedCharacter(u"策略"_s, *wide);
}

QString quotedRuleText(QStringView text, qsizetype most)
{
    QString quoted;
    quoted.reserve(std::min(text.size(), most) + 1);
    qsizetype i = 0;
    for (qsizetype width = 0; i < text.size() && i < most; i += width) {
        width = codePointWidth(text, i);
        if (const char32_t c = codePointAt(text, i); isInvisible(c))
            quoted += u'<' + codePoint(c) + u'>';
        else
            quoted += text.sliced(i, width);
    }
    if (i < text.size())
        quoted += u"…"_s;
    return quoted;
}

} // namespace tovra::pages::settings
