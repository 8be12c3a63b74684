#pragma once
// A locale as the user interface names it, and the reading of the language
// setting ("zh_CN", "en", "zh_Hans_CN") into one.
#include <QString>

#include <optional>

namespace tovra {

struct Locale {
    QString languageCode;
    QString scriptCode;  // empty: none
    QString countryCode; // empty: none

    bool operator==(const Locale&) const = default;

    // The codes that are set, joined with "_": "zh_CN", "en", "zh_Hant_TW".
    QString toString() const;
};

// Splits the text at "_": one part is the language, two are language and
// country, three are language, script and country. Any other count, or no
// text, gives none. The codes are taken unchanged.
std::optional<Locale> getLocaleForString(const std::optional<QString>& text);

} // namespace tovra
