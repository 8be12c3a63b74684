#include "pages/tovra/settings/rules/rule_content.h"

#include "pages/tovra/settings/rules/rule_text.h"

#include <QHostAddress>
#include <QStringTokenizer>
#include <QUrl>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace tovra::pages::settings {

namespace {

enum class Form {
    domain,  // labels of 1-63 letters, digits, "-" or "_", 253 in all
    keyword, // a piece of a domain: its characters and dots
    subnet,  // an IPv4 or IPv6 address, "/" and a prefix length
    ports,   // ports and ranges of ports, separated by "/"
    number,  // a decimal number (an AS number)
    code,    // a short code or set name ("CN", "geolocation-!cn")
    text,    // any printable text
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
    case RuleAction::PROCESS_PATH_REGEX:
    case RuleAction::PROCESS_NAME_REGEX:
    case RuleAction::DOMAIN_REGEX:
    case RuleAction::AND:
    case RuleAction::OR:
    case RuleAction::NOT:
    case RuleAction::SUB_RULE:
        return {Form::text, kMaxRuleContentLength, u"匹配内容"_s};
    default:
        return {Form::text, kMaxRuleNameLength, u"匹配内容"_s};
    }
}

bool isAsciiAlphanumeric(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

bool isDigits(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool isPrintable(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() != 0x7F; });
}

bool isDomainCharacter(QChar c) { return isAsciiAlphanumeric(c) || c == u'-' || c == u'_'; }

bool isDomain(QStringView text)
{
    for (QStringView label : QStringTokenizer{text, u'.'}) {
        if (label.isEmpty() || label.size() > 63 || !std::all_of(label.begin(), label.end(), isDomainCharacter))
            return false;
    }
    return true;
}

bool isKeyword(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return isDomainCharacter(c) || c == u'.'; });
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
        return isAsciiAlphanumeric(c) || c == u'-' || c == u'_' || c == u'!' || c == u'@' || c == u'.' || c == u':';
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
    case Form::text:
        return true;
    }
    return false;
}

// A content as a message shows it: a long one by its start.
QString shownContent(QStringView content)
{
    constexpr qsizetype shown = 64;
    return content.size() <= shown ? content.toString() : content.left(shown).toString() + u"…"_s;
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool isDomainType(QStringView type)
{
    return type.compare(u"DOMAIN", Qt::CaseInsensitive) == 0 || type.compare(u"DOMAIN-SUFFIX", Qt::CaseInsensitive) == 0
           || type.compare(u"DOMAIN-KEYWORD", Qt::CaseInsensitive) == 0;
}

// The domain with each label that goes on after an ACE form (an input method
// hands over a character at a time: "xn--fsq" and then "子") read back from
// that form, so the label is encoded whole once more rather than twice.
QString unicodeLabels(QStringView domain)
{
    QString labels;
    bool first = true;
    for (QStringView label : QStringTokenizer{domain, u'.'}) {
        if (!std::exchange(first, false))
            labels += u'.';
        const auto wide = std::find_if(label.begin(), label.end(), [](QChar c) { return c.unicode() >= 0x80; });
        const qsizetype ascii = wide - label.begin();
        if (wide != label.end() && ascii > 4 && label.startsWith(u"xn--", Qt::CaseInsensitive)) {
            const QString decoded = QUrl::fromAce(label.left(ascii).toLatin1(), QUrl::IgnoreIDNWhitelist);
            if (!isAscii(decoded)) {
                labels += decoded;
                labels += label.sliced(ascii);
                continue;
            }
        }
        labels += label;
    }
    return labels;
}

// The content in its ACE form, with the blanks around it as they were; as it
// is when it is ASCII or has no ACE form.
QString aceContent(QStringView content)
{
    const QStringView domain = content.trimmed();
    if (isAscii(domain))
        return content.toString();
    const QByteArray ace = QUrl::toAce(unicodeLabels(domain));
    if (ace.isEmpty())
        return content.toString();
    const qsizetype before = domain.data() - content.data();
    return content.left(before).toString() + QString::fromLatin1(ace)
           + content.sliced(before + domain.size()).toString();
}

} // namespace

void checkRuleContent(RuleAction action, QStringView content)
{
    const ContentForm form = formOf(action);
    if (content.size() > form.longest)
        throw RuleFormatError(u"%1过长：最多 %2 个字符"_s.arg(form.name).arg(form.longest));
    if (!isPrintable(content) || !hasForm(form.form, content))
        throw RuleFormatError(form.name + u"格式错误："_s + shownContent(content));
}

void checkRuleTarget(QStringView target)
{
    if (target.size() > kMaxRuleNameLength)
        throw RuleFormatError(u"策略过长：最多 %1 个字符"_s.arg(kMaxRuleNameLength));
    if (!isPrintable(target))
        throw RuleFormatError(u"策略格式错误："_s + shownContent(target));
}

QString asciiDomainLine(QStringView line)
{
    if (isAscii(line))
        return line.toString();
    const qsizetype comma = line.indexOf(u',');
    if (comma < 0)
        return aceContent(line);
    if (!isDomainType(line.left(comma).trimmed()))
        return line.toString();
    const qsizetype start = comma + 1;
    const qsizetype next = line.indexOf(u',', start);
    const qsizetype end = next < 0 ? line.size() : next;
    return line.left(start).toString() + aceContent(line.sliced(start, end - start)) + line.sliced(end).toString();
}

QString asciiDomainContent(const QString& type, QStringView content)
{
    return isDomainType(type) ? aceContent(content) : content.toString();
}

} // namespace tovra::pages::settings
