#include "pages/tovra/settings/rules/rule_content.h"

#include "pages/tovra/settings/rules/code_points.h"
#include "pages/tovra/settings/rules/rule_text.h"

#include <QHostAddress>
#include <QStringTokenizer>

#include <idn2.h>

#include <algorithm>
#include <memory>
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

bool isAsciiAlphanumeric(char32_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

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

// A character as a message shows it: a combining mark on a dotted circle,
// which it would otherwise sit on the quote mark before it.
QString shownCharacter(char32_t c)
{
    const QString alone = QString::fromUcs4(&c, 1);
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return u"\u25CC"_s + alone;
    default:
        return alone;
    }
}

// The ASCII letter or sign a full-width form stands for, if it is one.
std::optional<char16_t> halfWidthOf(char32_t c)
{
    if (c >= 0xFF01 && c <= 0xFF5E)
        return char16_t(c - 0xFF01 + 0x21);
    return std::nullopt;
}

// A character that cannot stand where it stands, named by its code point:
// shown too where it can be seen.
RuleFormatError refusedCharacter(const QString& name, char32_t c, const QString& why = {})
{
    if (c == QChar::ReplacementCharacter)
        return RuleFormatError(u"规则含有替换字符 U+FFFD：这里原来的字符无法读取，已经丢失"_s);
    // The joiners are seen by what they do: an emoji of several people or
    // a word of a joined script is drawn as one.
    if (c == 0x200D)
        return RuleFormatError(u"规则含有零宽连接符 U+200D（组合表情、连写文字用它把前后的字符连成一个）"_s);
    if (c == 0x200C)
        return RuleFormatError(u"规则含有零宽不连字 U+200C（用来让前后的字符不连写）"_s);
    if (isInvisible(c))
        return RuleFormatError(
            u"规则含有看不见的字符 %1（控制字符、零宽字符、方向标记或特殊空白）"_s.arg(codePoint(c)));
    // A full-width letter looks like its ASCII one but is another character.
    if (const auto half = halfWidthOf(c))
        return RuleFormatError(u"%1只能使用 ASCII 字符，不能含有全角字符“%2”（%3）：请改用半角的“%4”"_s.arg(
            name, shownCharacter(c), codePoint(c), QChar(*half)));
    return RuleFormatError(
        u"%1只能使用 ASCII 字符，不能含有“%2”（%3）%4"_s.arg(name, shownCharacter(c), codePoint(c), why));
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

// The full stops IDNA reads as dots.
bool isFullStop(char32_t c) { return c == u'.' || c == 0x3002 || c == 0xFF0E || c == 0xFF61; }

// The signs a domain may hold next to certain letters only (checkContextual).
bool isContextual(char32_t c)
{
    return c == 0x00B7 || c == 0x0375 || c == 0x05F3 || c == 0x05F4 || c == 0x30FB || (c >= 0x0660 && c <= 0x0669)
           || (c >= 0x06F0 && c <= 0x06F9);
}

// The zero-width joiner and non-joiner: a domain may hold them where they
// shape its script (after a virama, between letters that join), which IDNA's
// contextual rules decide.
bool isJoiner(char32_t c) { return c == 0x200C || c == 0x200D; }

// What a domain in another script may hold: letters, marks and digits of any
// script, the characters of an ASCII domain, the full stops IDNA reads as
// dots, the signs that stand next to certain letters, and the joiners.
bool isWideDomainCharacter(char32_t c)
{
    if (c < 0x80)
        return isDomainCharacter(c) || c == u'.';
    if (isJoiner(c))
        return true;
    if (isInvisible(c))
        return false;
    if (isFullStop(c) || isContextual(c))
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

// The domain's labels, split at every full stop IDNA reads as a dot.
QList<QStringView> labelsOf(QStringView domain)
{
    QList<QStringView> labels;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= domain.size(); ++i) {
        if (i == domain.size() || isFullStop(domain[i].unicode())) {
            labels.append(domain.sliced(start, i - start));
            start = i + 1;
        }
    }
    return labels;
}

bool isScript(std::optional<char32_t> c, std::initializer_list<QChar::Script> scripts)
{
    return c && std::find(scripts.begin(), scripts.end(), QChar::script(*c)) != scripts.end();
}

// The contextual signs of a label where IDNA takes them: a middle dot
// between two l, a Greek numeral sign before a Greek letter, a Hebrew
// geresh or gershayim after a Hebrew letter, a katakana middle dot in a
// label of Japanese or Chinese characters, and Arabic-Indic digits of one
// kind only. The lookup leaves these to whoever registers a name; a rule
// names a domain that exists only if it holds them.
void checkContextual(const ContentForm& form, QStringView label)
{
    QList<char32_t> points;
    for (qsizetype i = 0; i < label.size(); i += codePointWidth(label, i))
        points.append(codePointAt(label, i));
    const auto at = [&](qsizetype i) { return i >= 0 && i < points.size() ? std::optional(points[i]) : std::nullopt; };
    const bool japanese = std::any_of(points.begin(), points.end(), [](char32_t c) {
        return c != 0x30FB && isScript(c, {QChar::Script_Hiragana, QChar::Script_Katakana, QChar::Script_Han});
    });
    const bool arabicDigits =
        std::any_of(points.begin(), points.end(), [](char32_t c) { return c >= 0x0660 && c <= 0x0669; });
    const bool extendedDigits =
        std::any_of(points.begin(), points.end(), [](char32_t c) { return c >= 0x06F0 && c <= 0x06F9; });
    for (qsizetype i = 0; i < points.size(); ++i) {
        const char32_t c = points[i];
        QString where;
        if (c == 0x00B7 && !(at(i - 1) == u'l' && at(i + 1) == u'l'))
            where = u"间隔点只能写在两个小写字母 l 之间（如 l·l）"_s;
        else if (c == 0x0375 && !isScript(at(i + 1), {QChar::Script_Greek}))
            where = u"希腊数字符号只能写在希腊字母前面"_s;
        else if ((c == 0x05F3 || c == 0x05F4) && !isScript(at(i - 1), {QChar::Script_Hebrew}))
            where = u"它只能跟在希伯来字母后面"_s;
        else if (c == 0x30FB && !japanese)
            where = u"片假名中点只能用在含有平假名、片假名或汉字的一段里"_s;
        else if (((c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9)) && arabicDigits && extendedDigits)
            where = u"阿拉伯-印度数字和扩展阿拉伯-印度数字不能在同一段里混用"_s;
        if (!where.isEmpty())
            throw RuleFormatError(
                u"%1里的“%2”（%3）不在它能用的位置：%4"_s.arg(form.name, shownCharacter(c), codePoint(c), where));
    }
}

// The first character IDNA refuses wherever it stands.
std::optional<char32_t> firstDisallowed(QStringView content)
{
    return firstWhere(content, [](char32_t c) {
        if (c < 0x80 || isFullStop(c))
            return false;
        // After a letter, so that a mark is not refused for leading a label.
        const QByteArray alone = (u"a"_s + QString::fromUcs4(&c, 1)).toUtf8();
        char* out = nullptr;
        const int result = idn2_lookup_u8(reinterpret_cast<const uint8_t*>(alone.constData()),
                                          reinterpret_cast<uint8_t**>(&out), IDN2_NONTRANSITIONAL);
        idn2_free(out);
        return result == IDN2_DISALLOWED;
    });
}

// Why IDNA refused the domain, in the user's words.
RuleFormatError idnaRefusal(const ContentForm& form, QStringView content, int result)
{
    switch (result) {
    case IDN2_DISALLOWED:
        if (const auto c = firstDisallowed(content))
            return RuleFormatError(u"%1不能含有“%2”（%3）：国际化域名不允许使用这个字符"_s.arg(
                form.name, shownCharacter(*c), codePoint(*c)));
        break;
    case IDN2_LEADING_COMBINING:
        for (QStringView label : labelsOf(content)) {
            if (!label.isEmpty() && QChar::isMark(codePointAt(label, 0)))
                return RuleFormatError(u"%1的一段以组合符号“%2”（%3）开头：组合符号只能跟在字母后面"_s.arg(
                    form.name, shownCharacter(codePointAt(label, 0)), codePoint(codePointAt(label, 0))));
        }
        break;
    case IDN2_CONTEXTJ:
        if (const auto c = firstWhere(content, isJoiner))
            return RuleFormatError(
                u"%1里的%2（%3）不在国际化域名允许的位置：它只能紧跟在元音抑制符（如僧伽罗文的 ්、天城文的 ्）后面，"
                u"零宽不连字还可以写在阿拉伯文等连写文字的两个字母之间"_s.arg(
                    form.name, *c == 0x200D ? u"零宽连接符"_s : u"零宽不连字"_s, codePoint(*c)));
        break;
    case IDN2_BIDI:
        return RuleFormatError(
            form.name
            + u"不符合从右到左文字的规则：含有希伯来文、阿拉伯文等从右到左文字的域名，每一段都要以字母开头，"
              u"同一段里不能把从右到左的字母和从左到右的字母混用："_s
            + quotedRuleText(content, 64));
    case IDN2_2HYPHEN:
        return RuleFormatError(form.name
                               + u"的一段不能在第三、四个字符写两个连字符“--”：这种写法留给 xn-- 开头的 ASCII 形式："_s
                               + quotedRuleText(content, 64));
    case IDN2_HYPHEN_STARTEND:
        return RuleFormatError(form.name + u"的一段不能以连字符开头或结尾："_s + quotedRuleText(content, 64));
    case IDN2_TOO_BIG_DOMAIN:
    case IDN2_TOO_BIG_LABEL:
        return tooLong(form);
    case IDN2_PUNYCODE_BAD_INPUT:
    case IDN2_PUNYCODE_BIG_OUTPUT:
    case IDN2_PUNYCODE_OVERFLOW:
    case IDN2_INVALID_ALABEL:
    case IDN2_ALABEL_ROUNDTRIP_FAILED:
        return RuleFormatError(form.name + u"的一段以 xn-- 开头，却不是有效的 ASCII 形式："_s
                               + quotedRuleText(content, 64));
    default:
        break;
    }
    return RuleFormatError(form.name + u"没有有效的 ASCII 形式："_s + quotedRuleText(content, 64));
}

// The domain's ASCII form by IDNA (UTS #46, nontransitional, with its
// checks), and its contextual signs checked: what IDNA refuses is refused
// with its reason.
QString idnaAscii(const ContentForm& form, QStringView content)
{
    const QByteArray utf8 = content.toUtf8();
    char* out = nullptr;
    const int result = idn2_lookup_u8(reinterpret_cast<const uint8_t*>(utf8.constData()),
                                      reinterpret_cast<uint8_t**>(&out), IDN2_NONTRANSITIONAL);
    const std::unique_ptr<char, decltype(&idn2_free)> owned(out, &idn2_free);
    if (result != IDN2_OK)
        throw idnaRefusal(form, content, result);
    const QString ascii = QString::fromLatin1(out);
    char* unicode = nullptr;
    const int back = idn2_to_unicode_8z8z(out, &unicode, 0);
    const std::unique_ptr<char, decltype(&idn2_free)> ownedUnicode(unicode, &idn2_free);
    if (back != IDN2_OK)
        throw idnaRefusal(form, content, back);
    const QString mapped = QString::fromUtf8(unicode);
    for (QStringView label : labelsOf(mapped))
        checkContextual(form, label);
    return ascii;
}

// Whether a label of an ASCII domain is the ASCII form of one in another
// script.
bool holdsAsciiForm(QStringView domain)
{
    for (QStringView label : QStringTokenizer{domain, u'.'}) {
        if (label.startsWith(u"xn--", Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// A domain in another script as the core matches it: its ASCII form, made by
// IDNA from the domain as a whole.
QString asciiDomain(const ContentForm& form, QStringView content)
{
    // Every character of a domain gives at least one of its ASCII form: a
    // longer text has none within the bound, and is not converted.
    if (content.size() > kMaxRuleContentLength)
        throw tooLong(form);
    if (const auto wrong = firstWhere(content, [](char32_t c) { return !isWideDomainCharacter(c); })) {
        if (isInvisible(*wrong))
            throw refusedCharacter(form.name, *wrong);
        throw RuleFormatError(u"%1不能含有“%2”（%3）"_s.arg(form.name, shownCharacter(*wrong), codePoint(*wrong)));
    }
    // An empty label inside it, which the lookup passes through.
    const QList<QStringView> labels = labelsOf(content);
    if (std::any_of(labels.begin(), std::prev(labels.end()), [](QStringView label) { return label.isEmpty(); }))
        throw RuleFormatError(form.name + u"没有有效的 ASCII 形式："_s + quotedRuleText(content, 64));
    const QString ascii = idnaAscii(form, content);
    if (ascii.size() > form.longest)
        throw tooLong(form);
    if (!isDomain(ascii))
        throw malformed(form, content);
    return ascii;
}

// Whether a regular expression ends inside a "{m,n}" repetition, as a line
// split at the repetition's comma leaves it: an open brace followed by
// digits only. A brace escaped or inside a character class is a brace.
bool endsInRepetition(QStringView regex)
{
    qsizetype open = -1;
    bool inClass = false;
    for (qsizetype i = 0; i < regex.size(); ++i) {
        const QChar c = regex[i];
        if (c == u'\\') {
            ++i;
        } else if (inClass) {
            inClass = c != u']';
        } else if (c == u'[') {
            inClass = true;
            // A "]" first in a class is one of its characters.
            if (i + 1 < regex.size() && regex[i + 1] == u']')
                ++i;
            else if (i + 2 < regex.size() && regex[i + 1] == u'^' && regex[i + 2] == u']')
                i += 2;
        } else if (c == u'{') {
            open = i;
        } else if (c == u'}') {
            open = -1;
        }
    }
    return open >= 0 && std::all_of(regex.begin() + open + 1, regex.end(), [](QChar c) {
               return c.isDigit() && c.unicode() < 0x80;
           });
}

} // namespace

void checkRuleVisible(QStringView line)
{
    // The joiners are left to the content's kind (a line without a comma is
    // all content): a domain may hold them where IDNA takes them.
    const bool bare = !line.contains(u',');
    qsizetype index = 0;
    for (QStringView part : QStringTokenizer{line, u','}) {
        const bool content = bare || index++ == 1;
        if (const auto unseen =
                firstWhere(part.trimmed(), [&](char32_t c) { return isInvisible(c) && !(content && isJoiner(c)); }))
            throw refusedCharacter({}, *unseen);
    }
}

void checkRuleKind(RuleAction action, QStringView content)
{
    const ContentForm form = formOf(action);
    if (form.form == Form::notTaken)
        throw RuleFormatError(u"编辑器不支持 %1 规则：它的内容本身含有逗号，而每行规则都在逗号处拆分"_s.arg(
            ruleActionConfigText(action)));
    if (form.form == Form::regex && endsInRepetition(content))
        throw RuleFormatError(u"编辑器不支持含有 {m,n} 的正则表达式：其中的逗号会把规则在这里拆开"_s);
}

bool contentMayHoldComma(RuleAction action)
{
    const Form form = formOf(action).form;
    return form == Form::text || form == Form::regex;
}

QString checkedRuleContent(RuleAction action, QStringView content)
{
    const ContentForm form = formOf(action);
    if (const auto wide = firstWhere(content, [](char32_t c) { return !isPrintableAscii(c); })) {
        if (form.form == Form::domain && (!isInvisible(*wide) || isJoiner(*wide)))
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
    // An ASCII form written by hand is stored as written once IDNA reads it
    // as a domain that can exist.
    if (form.form == Form::domain && holdsAsciiForm(content))
        idnaAscii(form, content);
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
