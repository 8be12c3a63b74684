/*
 * Looks up a key by binary search in a sorted constant table and returns its plain text or the
 * result of its message function. Each message overload accepts one kind of entry and throws for
 * the other, so a caller must know which kind a key is; a missing key gives an empty optional
 * instead. The plural functions reduce their QVariant to an integer magnitude and a fraction flag,
 * and choose the category from these two alone.
 */
#include "l10n/message_lookup.h"

#include <algorithm>
#include <cmath>

namespace tovra {

namespace {

// The plain text of a table entry, without a copy: the tables live for the run.
QString rawText(std::u16string_view text)
{
    // The QString borrows the table's characters, so text from temporary storage would leave it
    // dangling.
    return QString::fromRawData(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

// A count as the plural rules see it: the magnitude of its integer part, and
// whether it has a fractional part.
struct Count {
    quint64 integer = 0;
    bool fractional = false;
};

Count countOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar: {
        const qint64 i = value.toLongLong();
        // Negating as unsigned keeps the smallest qint64 defined: -9223372036854775808 gives
        // 9223372036854775808, where -i would overflow.
        return {i < 0 ? quint64(0) - quint64(i) : quint64(i), false};
    }
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return {value.toULongLong(), false};
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = std::fabs(value.toDouble());
        // Converting NaN, infinity or 2^64 and above to quint64 would be undefined; such values
        // count as fractional and end up as Other.
        if (!std::isfinite(d) || d >= 18446744073709551616.0)
            return {0, true};
        const double whole = std::floor(d);
        return {quint64(whole), whole != d};
    }
    default:
        throw MessageArgumentError("a plural message needs a number as its count");
    }
}

} // namespace

const MessageEntry* MessageLookup::find(std::string_view key) const
{
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                     [](const MessageEntry& entry, std::string_view k) { return entry.key < k; });
    // lower_bound stops at the first key not below the wanted one, so equality still has to be
    // checked.
    return it != entries_.end() && it->key == key ? &*it : nullptr;
}

std::optional<QString> MessageLookup::message(std::string_view key) const
{
    const MessageEntry* entry = find(key);
    if (!entry)
        return std::nullopt;
    if (entry->function)
        throw MessageArgumentError("message " + std::string(key) + " needs an argument");
    return rawText(entry->text);
}

std::optional<QString> MessageLookup::message(std::string_view key, const QVariant& argument) const
{
    const MessageEntry* entry = find(key);
    if (!entry)
        return std::nullopt;
    if (!entry->function)
        throw MessageArgumentError("message " + std::string(key) + " takes no argument");
    return entry->function(argument);
}

QString messageArgumentText(const QVariant& argument) { return argument.toString(); }

PluralCategory englishPluralCategory(const QVariant& count)
{
    const Count c = countOf(count);
    return !c.fractional && c.integer == 1 ? PluralCategory::One : PluralCategory::Other;
}

PluralCategory russianPluralCategory(const QVariant& count)
{
    const Count c = countOf(count);
    if (c.fractional)
        return PluralCategory::Other;
    const quint64 mod10 = c.integer % 10;
    const quint64 mod100 = c.integer % 100;
    // 1 and 21 are One, but 11 is not; likewise 22 is Few while 12, 0 and 5 fall through to Many.
    if (mod10 == 1 && mod100 != 11)
        return PluralCategory::One;
    if (mod10 >= 2 && mod10 <= 4 && (mod100 < 12 || mod100 > 14))
        return PluralCategory::Few;
    return PluralCategory::Many;
}

} // namespace tovra
