#pragma once
// The shell's input filters and form checks. A filter keeps the characters
// of an edit that it allows and drops every other one, whether typed or
// pasted. A check gives a Simplified Chinese error text, or none when the
// input is acceptable.
//
// White space is the set the forms' trimming knows: the ASCII controls
// \t \n \v \f \r, the blank, and the Unicode spaces (no-break, ideographic,
// the U+2000 block, line and paragraph separators, the byte-order mark).
#include <QChar>
#include <QList>
#include <QString>

#include <optional>

namespace tovra::pages::brand {

class InputFilter {
public:
    using Allows = bool (*)(QChar);
    explicit InputFilter(Allows allows) : allows_(allows) {}

    QString apply(const QString& text) const;
    bool allows(QChar c) const { return allows_(c); }

private:
    Allows allows_;
};

using InputFilters = QList<InputFilter>;

// Printable ASCII, the blank to the tilde: passwords, e-mail codes and
// invite codes.
const InputFilters& asciiInputFormatters();
// ASCII letters, digits and @ . _ + -: e-mail addresses.
const InputFilters& emailInputFormatters();

QString applyFilters(const InputFilters& filters, const QString& text);

// An edit after filtering, with the cursor where it belongs among the kept
// characters.
struct FilteredEdit {
    QString text;
    int cursor = 0;

    bool operator==(const FilteredEdit&) const = default;
};
FilteredEdit filterEdit(const InputFilters& filters, const QString& text, int cursor);

bool isWhiteSpace(QChar c);
QString trimWhiteSpace(const QString& text);

std::optional<QString> validateEmailInput(const QString& text, bool emptyIsError = true);
// The general address shape: something, "@", a domain with a dot that has a
// character on each side; no white space and no second "@" anywhere.
std::optional<QString> validateEmail(const QString& text);
// The e-mail (empty is an error), then a password that is not empty (blanks
// count as a password).
std::optional<QString> validateLogin(const QString& email, const QString& password);

} // namespace tovra::pages::brand
