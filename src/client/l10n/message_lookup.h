#pragma once
// One message catalogue: a constant table of message keys, each with a plain
// text or a message function that builds the text from one argument.
#include <QString>
#include <QVariant>

#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>

namespace tovra {

using MessageFunction = QString (*)(const QVariant& argument);

struct MessageEntry {
    std::string_view key;
    std::u16string_view text;           // the plain text, when function is null
    MessageFunction function = nullptr; // the message function, if the key has one
};

// A message called the wrong way: a count that is not a number, an argument
// for a plain text, or none for a message function.
class MessageArgumentError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class MessageLookup {
public:
    // entries: sorted by key in byte order, as the generator writes them.
    explicit constexpr MessageLookup(std::span<const MessageEntry> entries) : entries_(entries) {}

    std::span<const MessageEntry> entries() const { return entries_; }
    const MessageEntry* find(std::string_view key) const;

    // The plain text of the key, or none when the catalogue lacks it.
    // Throws MessageArgumentError when the key has a message function.
    std::optional<QString> message(std::string_view key) const;
    // The message function of the key applied to the argument, or none.
    // Throws MessageArgumentError when the key has a plain text.
    std::optional<QString> message(std::string_view key, const QVariant& argument) const;

private:
    std::span<const MessageEntry> entries_;
};

// The text form of a message argument.
QString messageArgumentText(const QVariant& argument);

enum class PluralCategory { One, Few, Many, Other };

// Plural categories of a count; throw MessageArgumentError when the count is
// not a number. A whole number held as a real number counts as that integer.
PluralCategory englishPluralCategory(const QVariant& count);
PluralCategory russianPluralCategory(const QVariant& count);

} // namespace tovra
