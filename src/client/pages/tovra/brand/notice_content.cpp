#include "pages/tovra/brand/notice_content.h"

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace tovra::pages::brand {

namespace {

// Cuts a text of outside input to at most `limit` UTF-16 code units, never
// between the two halves of a surrogate pair.
QString capped(const QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype end = limit;
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

// Whitespace as the line rules mean it: Unicode white space, byte-order mark
// included.
bool isWhite(QChar c) { return c.isSpace() || c == QChar(0xFEFF); }

QString withoutWhitespace(const QString& line)
{
    QString out;
    out.reserve(line.size());
    for (const QChar c : line)
        if (!isWhite(c))
            out.append(c);
    return out;
}

// Removes every "<...>" with at least one character between the brackets,
// leftmost first: one pass, so a text full of unmatched "<" costs no more
// than any other.
QString withoutTags(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype open = text.indexOf(u'<', i);
        if (open < 0) {
            out.append(QStringView(text).mid(i));
            break;
        }
        out.append(QStringView(text).mid(i, open - i));
        const qsizetype close = text.indexOf(u'>', open + 1);
        if (close < 0) {
            // No tag can close any more: the rest stays as it is.
            out.append(QStringView(text).mid(open));
            break;
        }
        if (close == open + 1) {
            // "<>" is no tag; the ">" may still be text.
            out.append(u'<');
            i = open + 1;
            continue;
        }
        i = close + 1;
    }
    return out;
}

const QRegularExpression& lineBreakTag()
{
    static const QRegularExpression re(uR"(<\s*br\s*/?\s*>)"_s, QRegularExpression::CaseInsensitiveOption
                                                                    | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression& closingBlockTag()
{
    static const QRegularExpression re(uR"(</\s*(p|div|li|h[1-6])\s*>)"_s,
                                       QRegularExpression::CaseInsensitiveOption
                                           | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

bool isRuleCharacter(QChar c)
{
    switch (c.unicode()) {
    case 0x003D: // =
    case 0x002D: // -
    case 0x005F: // _
    case 0x2014: // em dash
    case 0x2013: // en dash
    case 0xFF0D: // full-width hyphen-minus
    case 0x2500: // box drawing light horizontal
    case 0x2501: // box drawing heavy horizontal
    case 0x30FC: // prolonged sound mark
    case 0x4E00: // the ideograph "one"
    case 0xFE63: // small hyphen-minus
    case 0xFE58: // small em dash
    case 0x007E: // ~
    case 0xFF5E: // full-width tilde
        return true;
    default:
        return false;
    }
}

struct MarkerKind {
    NoticeMarker::Kind kind;
    QRgb colour;
    const char16_t* icon;
    const char16_t* text;
};

// In the order they are tested. Warning and pointer carry the emoji
// presentation selector, so their marker text is two code units long.
constexpr MarkerKind markerKinds[] = {
    {NoticeMarker::Kind::Warning, 0xFFF59E0B, u"warning_amber", u"\u26A0\uFE0F"},
    {NoticeMarker::Kind::Failure, 0xFFEF4444, u"close", u"\u274C"},
    {NoticeMarker::Kind::Success, 0xFF17C48B, u"check_circle", u"\u2705"},
    {NoticeMarker::Kind::Pointer, 0xFF0EA5E9, u"arrow_forward", u"\u27A1\uFE0F"},
};

constexpr char16_t successLead = u'\u2705';

} // namespace

QString plainNoticeContent(const QString& content)
{
    QString text = capped(content, maxNoticeContentLength);
    text.replace(lineBreakTag(), u"\n"_s);
    text.replace(closingBlockTag(), u"\n"_s);
    text = withoutTags(text);
    text.replace(u"&nbsp;"_s, u" "_s);
    text.replace(u"&amp;"_s, u"&"_s);
    text.replace(u"&lt;"_s, u"<"_s);
    text.replace(u"&gt;"_s, u">"_s);
    text.replace(u"&quot;"_s, u"\""_s);
    text.replace(u"&#39;"_s, u"'"_s);

    QStringList lines;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        const QStringView trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed.toString());
    }
    return lines.join(u'\n');
}

bool isNoticeTinySymbolLine(const QString& line)
{
    const QString rest = withoutWhitespace(line);
    if (rest.isEmpty() || rest.size() > 3)
        return false;
    for (const char32_t cp : rest.toUcs4()) {
        const bool asciiDigit = cp >= U'0' && cp <= U'9';
        const bool asciiLetter = (cp >= U'A' && cp <= U'Z') || (cp >= U'a' && cp <= U'z');
        const bool ideograph = cp >= 0x4E00 && cp <= 0x9FFF;
        if (asciiDigit || asciiLetter || ideograph)
            return false;
    }
    return true;
}

bool isNoticeDividerLine(const QString& line)
{
    bool any = false;
    for (const QChar c : line) {
        if (c == u' ')
            continue;
        if (!isRuleCharacter(c))
            return false;
        any = true;
    }
    return any;
}

std::optional<NoticeMarker> noticeMarker(const QString& line)
{
    if (line.isEmpty())
        return std::nullopt;
    for (const MarkerKind& kind : markerKinds)
        if (line.at(0) == QChar(kind.text[0]))
            return NoticeMarker{kind.kind, QColor::fromRgba(kind.colour), QString::fromUtf16(kind.icon),
                                QString::fromUtf16(kind.text)};
    return std::nullopt;
}

QString noticeLineText(const QString& line, const QString& markerText)
{
    if (!markerText.isEmpty() && line.startsWith(markerText))
        return line.mid(markerText.size()).trimmed();
    if (line.isEmpty())
        return line;
    return line.mid(1).trimmed();
}

NoticeBodyLayout noticeBodyLayout(const QString& title, const QString& plainContent)
{
    NoticeBodyLayout layout;
    layout.title = capped(title, maxNoticeTitleLength).trimmed();

    QStringList lines;
    for (const QStringView part : QStringView(capped(plainContent, maxNoticeContentLength)).split(u'\n')) {
        const QString line = part.trimmed().toString();
        if (line.isEmpty() || isNoticeTinySymbolLine(line))
            continue;
        lines.append(line);
        if (lines.size() == maxNoticeLines)
            break;
    }

    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        NoticeRow row;
        if (isNoticeDividerLine(line)) {
            const bool successFollows = i + 1 < lines.size() && lines.at(i + 1).startsWith(QChar(successLead));
            row.kind = NoticeRow::Kind::Divider;
            row.gapAbove = 8;
            row.gapBelow = successFollows ? 28 : 8;
        } else {
            row.gapBelow = 8;
            if (auto marker = noticeMarker(line)) {
                const QString text = noticeLineText(line, marker->text);
                row.kind = NoticeRow::Kind::Marker;
                row.text = text.isEmpty() ? line : text;
                row.marker = std::move(marker);
            } else {
                row.kind =
                    line.startsWith(u'【') && line.endsWith(u'】') ? NoticeRow::Kind::Heading : NoticeRow::Kind::Text;
                row.text = line;
            }
        }
        layout.rows.append(std::move(row));
    }
    // The gap after the last line goes; a divider keeps its own spacing.
    if (!layout.rows.isEmpty() && layout.rows.last().kind != NoticeRow::Kind::Divider)
        layout.rows.last().gapBelow = 0;
    layout.titleGap = !layout.title.isEmpty() && !layout.rows.isEmpty() ? 14 : 0;
    return layout;
}

} // namespace tovra::pages::brand
