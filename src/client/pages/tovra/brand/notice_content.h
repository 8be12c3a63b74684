#pragma once
// Announcement bodies as the shell shows them. The service sends a notice's
// content as HTML or plain text; it becomes plain lines here, and each line
// becomes a divider, a heading, a marker line (warning, failure, success,
// pointer) or plain text.
//
// The content is outside input: it is read in one linear pass per step (no
// tree, so nesting costs nothing), cut at maxNoticeContentLength before it is
// read and at maxNoticeLines lines after, and what it yields is only ever
// shown as plain text, never as markup.
#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace tovra::pages::brand {

// Beyond these a notice is not a notice; the rest is not shown.
inline constexpr qsizetype maxNoticeContentLength = 100'000;
inline constexpr qsizetype maxNoticeTitleLength = 500;
inline constexpr qsizetype maxNoticeLines = 500;

// The content as plain text: line breaks for <br> and closing block tags,
// tags removed, the six entities of the service decoded (one after another,
// so "&amp;lt;" becomes "<"), lines trimmed, empty lines dropped, joined by
// line feeds.
QString plainNoticeContent(const QString& content);

// A line of one to three UTF-16 code units (whitespace removed) without an
// ASCII letter or digit or a CJK ideograph: a lone emoji, a bullet, an
// ellipsis.
bool isNoticeTinySymbolLine(const QString& line);

// A line, its blanks removed, made only of dashes, rules, tildes and the like.
bool isNoticeDividerLine(const QString& line);

struct NoticeMarker {
    enum class Kind { Warning, Failure, Success, Pointer };
    Kind kind = Kind::Warning;
    QColor colour;
    // A "Material Icons" glyph name.
    QString icon;
    // What the line begins with; noticeLineText removes it.
    QString text;

    bool operator==(const NoticeMarker&) const = default;
};

// The marker the line begins with: its first character decides.
std::optional<NoticeMarker> noticeMarker(const QString& line);

// The line without its marker: the rest after the marker text when the line
// begins with it, else after its first UTF-16 code unit; trimmed.
QString noticeLineText(const QString& line, const QString& markerText);

// One row of a notice's body, as the view lays it out.
struct NoticeRow {
    enum class Kind { Divider, Heading, Text, Marker };
    Kind kind = Kind::Text;
    // The shown text (the line without its marker for a marker row).
    QString text;
    std::optional<NoticeMarker> marker;
    // Space above and below the row's own height.
    double gapAbove = 0;
    double gapBelow = 0;

    bool operator==(const NoticeRow&) const = default;
};

struct NoticeBodyLayout {
    // Trimmed; empty when there is no heading.
    QString title;
    // The gap under the title: 14 when a row follows, else 0.
    double titleGap = 0;
    QList<NoticeRow> rows;

    bool operator==(const NoticeBodyLayout&) const = default;
};

// The body of a notice from its title and its plain content (lines separated
// by line feeds): rows in order, without empty and tiny symbol lines; a
// divider has 8 above and 8 below (28 when the next line begins with "✅"),
// every other row 8 below, and the last row's trailing gap is removed.
NoticeBodyLayout noticeBodyLayout(const QString& title, const QString& plainContent);

} // namespace tovra::pages::brand
