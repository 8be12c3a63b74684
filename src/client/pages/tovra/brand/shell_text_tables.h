#pragma once
// The constant tables behind the shell's run-time text choice, in their own
// order: the English dictionary of lx, and the phrase table and character map
// that turn Simplified into Traditional Chinese. shell_texts.cpp indexes them
// once; they are exposed for tests and tools that need the rows themselves.
#include <QStringView>

#include <span>

namespace tovra::pages::brand {

struct ShellTextPair {
    QStringView source;
    QStringView target;
};

// Simplified Chinese -> English, 129 rows.
std::span<const ShellTextPair> shellEnglishDictionary();

// Simplified -> Traditional phrases, 101 rows; each value is used as written
// (about half are exactly what the character map makes of the key, the rest
// a wording of their own).
std::span<const ShellTextPair> traditionalPhraseTable();

// One Simplified character -> one Traditional character, 631 pairs: the
// character at position i of the keys maps to the one at position i of the
// values. All are in the Basic Multilingual Plane.
QStringView traditionalCharacterKeys();
QStringView traditionalCharacterValues();

} // namespace tovra::pages::brand
