/*
 * Cleans text as it is typed and checks e-mail and login fields before they are submitted. The
 * filters are plain character predicates wrapped in InputFilter, and filterEdit runs them over an
 * edit while keeping the cursor in place. The checks work separately from the filters:
 * validateLogin calls validateEmailInput, which trims, tests for the specific mistakes and leaves
 * the remaining address shape to validateEmail. A returned string is the error to show, and
 * nullopt means the input passed.
 */
#include "pages/tovra/brand/input_rules.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tovra::pages::brand {

namespace {

bool isPrintableAscii(QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7E; }

bool isAsciiAlphanumeric(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

bool isEmailCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return isAsciiAlphanumeric(c) || u == u'@' || u == u'.' || u == u'_' || u == u'+' || u == u'-';
}

bool isLocalPartCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return isAsciiAlphanumeric(c) || u == u'.' || u == u'_' || u == u'+' || u == u'-';
}

} // namespace

QString InputFilter::apply(const QString& text) const
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (allows_(c))
            out.append(c);
    return out;
}

const InputFilters& asciiInputFormatters()
{
    // Built on the first call and kept for the life of the program, so callers may hold the
    // reference.
    static const InputFilters filters{InputFilter(isPrintableAscii)};
    return filters;
}

const InputFilters& emailInputFormatters()
{
    static const InputFilters filters{InputFilter(isEmailCharacter)};
    return filters;
}

// Each filter works on what the one before it kept, so a character survives only if all of them
// allow it; an empty list returns the text unchanged.
QString applyFilters(const InputFilters& filters, const QString& text)
{
    QString out = text;
    for (const InputFilter& filter : filters)
        out = filter.apply(out);
    return out;
}

// Filtering the part left of the cursor by itself gives the new position, which holds because a
// filter judges each character without looking at its neighbours. With the e-mail filter, "a b@c"
// and cursor 2 become "ab@c" and cursor 1.
FilteredEdit filterEdit(const InputFilters& filters, const QString& text, int cursor)
{
    // QString::left takes a negative length as the whole string, which would throw the cursor to
    // the end.
    cursor = std::clamp(cursor, 0, static_cast<int>(text.size()));
    FilteredEdit edit;
    edit.text = applyFilters(filters, text);
    // The cursor stays after the same kept characters it followed.
    edit.cursor = static_cast<int>(applyFilters(filters, text.left(cursor)).size());
    return edit;
}

bool isWhiteSpace(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0xA0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A)
           || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000 || u == 0xFEFF;
}

QString trimWhiteSpace(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhiteSpace(text[begin]))
        ++begin;
    // Text that is all white space has begin equal to end by now, so the result is empty.
    while (end > begin && isWhiteSpace(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

std::optional<QString> validateEmail(const QString& text)
{
    if (text.isEmpty())
        return u"邮箱不能为空"_s;
    const auto invalid = [] { return std::optional<QString>(u"邮箱格式不正确"_s); };
    if (std::any_of(text.begin(), text.end(), isWhiteSpace) || text.count(u'@') != 1)
        return invalid();
    const qsizetype at = text.indexOf(u'@');
    const QStringView domain = QStringView(text).mid(at + 1);
    // Three characters, as in "b.c", is the shortest domain that can pass, and it leaves the
    // search below at least one character to look at.
    if (at == 0 || domain.size() < 3)
        return invalid();
    // A dot inside the domain with at least one character on each side.
    const qsizetype dot = domain.mid(1, domain.size() - 2).indexOf(u'.');
    if (dot < 0)
        return invalid();
    return std::nullopt;
}

std::optional<QString> validateEmailInput(const QString& text, bool emptyIsError)
{
    const QString email = trimWhiteSpace(text);
    if (email.isEmpty())
        return emptyIsError ? std::optional(u"邮箱不能为空"_s) : std::nullopt;
    // Comes before the "@" tests so that a blank inside the address gets its own message.
    if (std::any_of(email.begin(), email.end(), isWhiteSpace))
        return u"邮箱格式错误，不能包含空格"_s;
    const qsizetype ats = email.count(u'@');
    if (ats == 0)
        return u"邮箱格式错误，请输入完整邮箱地址"_s;
    const QString malformed = u"邮箱格式错误"_s;
    if (ats > 1)
        return malformed;
    const qsizetype at = email.indexOf(u'@');
    const QStringView local = QStringView(email).left(at);
    const QStringView domain = QStringView(email).mid(at + 1);
    if (local.isEmpty() || domain.isEmpty())
        return malformed;
    if (!std::all_of(local.begin(), local.end(), isLocalPartCharacter))
        return u"邮箱格式错误，只能包含字母、数字、点、下划线和短横线"_s;
    if (local.startsWith(u'.') || local.endsWith(u'.') || local.contains(u".."))
        return malformed;
    // Only the domain's shape can still fail here, such as "a@bc" with no dot; the returned text
    // is dropped for the shorter one.
    if (validateEmail(email))
        return malformed;
    return std::nullopt;
}

std::optional<QString> validateLogin(const QString& email, const QString& password)
{
    if (auto error = validateEmailInput(email, true))
        return error;
    if (password.isEmpty())
        return u"密码不能为空"_s;
    return std::nullopt;
}

} // namespace tovra::pages::brand
