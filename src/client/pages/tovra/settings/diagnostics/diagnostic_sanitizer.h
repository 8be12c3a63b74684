#pragma once
// The cleaning every free text of the diagnostics report passes before it is
// shown or copied. The report names states only; the few texts the machine
// supplies (the version texts) may still carry what must not leave it: the
// helper token, a path with the user's name, a credential, or characters that
// fake extra lines or reorder the text.
#include <QString>
#include <QStringList>
#include <QStringView>

namespace tovra::pages::settings {

// What is private on this machine beyond what the rules below recognise.
struct DiagnosticPrivacy {
    // Texts removed wherever they occur, in any letter case (texts shorter
    // than 8 characters are ignored: they would cut ordinary words).
    QStringList secrets;
    // Login names, removed where they stand as a whole word (any letter case).
    QStringList userNames;
};

// What a removed part reads as.
inline constexpr QStringView diagnosticRedaction = u"[已脱敏]";
// The longest cleaned text, in characters; a longer one ends in "…".
inline constexpr qsizetype diagnosticTextLimit = 120;

// One line of plain text: control characters, line separators and unpaired
// surrogates become spaces, invisible characters (zero-width, direction
// marks and overrides) are dropped, runs of white space become one space,
// and the text is trimmed. Then removed: the secrets; whole words that are
// or hold a path (absolute, home-relative, a drive letter, a backslash), a
// URL or a mail address; credentials ("token=...", "Bearer ..."); runs of 24
// or more base64 characters mixing upper- and lower-case letters and digits;
// runs of 16 or more hexadecimal digits; and the user names. At most
// diagnosticTextLimit characters remain. Cleaning twice gives the same text
// as cleaning once.
QString sanitizeDiagnosticText(const QString& text, const DiagnosticPrivacy& privacy = {});

} // namespace tovra::pages::settings
