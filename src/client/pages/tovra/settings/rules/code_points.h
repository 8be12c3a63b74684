#pragma once
// Walking a text by the characters a user sees rather than by its UTF-16
// units: a character outside the basic plane takes two units (a surrogate
// pair), and a text cut or read between them shows a broken character.
// A surrogate without its pair counts as a character of its own.
#include <QChar>
#include <QStringView>

namespace tovra::pages::settings {

// Whether a pair starts at `i`.
inline bool pairAt(QStringView text, qsizetype i)
{
    return i >= 0 && i + 1 < text.size() && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate();
}

// How many units the character at `i` takes.
inline qsizetype codePointWidth(QStringView text, qsizetype i) { return pairAt(text, i) ? 2 : 1; }

// The character at `i`.
inline char32_t codePointAt(QStringView text, qsizetype i)
{
    return pairAt(text, i) ? QChar::surrogateToUcs4(text[i], text[i + 1]) : char32_t(text[i].unicode());
}

// The nearest place at or before `i`, and at or after it, that splits no
// pair.
inline qsizetype boundaryBefore(QStringView text, qsizetype i) { return pairAt(text, i - 1) ? i - 1 : i; }
inline qsizetype boundaryAfter(QStringView text, qsizetype i) { return pairAt(text, i - 1) ? i + 1 : i; }

} // namespace tovra::pages::settings
