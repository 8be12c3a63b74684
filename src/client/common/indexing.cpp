/*
 * Makes order keys by text arithmetic: a new key comes from a free integer part where there is
 * one, and from a longer fraction where there is none. generateKeyBetween picks a helper by which
 * bounds are given; the helpers validate their keys, split them into integer part and fraction,
 * then step the integer or call midpoint. Malformed or misordered input throws OrderKeyError
 * through fail.
 */
#include "common/indexing.h"

using namespace Qt::StringLiterals;

namespace tovra {
namespace {

// Digits stand in ascending character order, so comparing two keys as text also compares their
// digit values; digitValue must stay the exact inverse.
constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kBase = 62;
// Head 'A' fixes a length of 27, so this is the lowest integer part; validateKey refuses it as a
// whole key because no key fits below it.
const QString kSmallestInteger = u"A"_s + QString(26, u'0');

[[noreturn]] void fail(const QString& message) { throw OrderKeyError(message.toStdString()); }

int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'Z')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'z')
        return u - 'a' + 36;
    return -1;
}

QChar digitChar(int value) { return QLatin1Char(kDigits[value]); }

// The length counts the head itself and grows away from the Z/a boundary: 'a' and 'Z' give 2, 'b'
// and 'Y' give 3, 'z' and 'A' give 27.
int integerLength(QChar head)
{
    const char16_t h = head.unicode();
    if (h >= 'a' && h <= 'z')
        return h - 'a' + 2;
    if (h >= 'A' && h <= 'Z')
        return 'Z' - h + 2;
    fail(u"Invalid order key head: "_s + head);
}

QString integerPart(const QString& key)
{
    // An empty key passes a null character, which is no valid head and so throws.
    const int length = integerLength(key.isEmpty() ? QChar() : key.front());
    if (key.size() < length)
        fail(u"Invalid order key: "_s + key);
    return key.left(length);
}

void validateKey(const QString& key)
{
    if (key == kSmallestInteger)
        fail(u"Invalid order key: "_s + key);
    const QString fraction = key.mid(integerPart(key).size());
    if (fraction.endsWith(u'0'))
        fail(u"Invalid order key: "_s + key);
}

void validateInteger(const QString& integer)
{
    if (integer.isEmpty() || integer.size() != integerLength(integer.front()))
        fail(u"Invalid integer part of order key: "_s + integer);
}

std::optional<QString> incrementInteger(const QString& integer)
{
    validateInteger(integer);
    const QChar head = integer.front();
    QString digits = integer.mid(1);
    bool carry = true;
    for (qsizetype i = digits.size() - 1; carry && i >= 0; --i) {
        const int d = digitValue(digits[i]) + 1;
        carry = d == kBase;
        digits[i] = digitChar(carry ? 0 : d);
    }
    if (!carry)
        return head + digits;
    if (head == u'Z')
        return u"a0"_s;
    if (head == u'z')
        return std::nullopt;
    const QChar next(head.unicode() + 1);
    // A carry out of the first digit moves to the next head, whose length differs: "az" becomes
    // "b00", one digit longer, and "Yzz" becomes "Z0", one shorter.
    if (next > u'a')
        digits += u'0';
    else
        digits.chop(1);
    return next + digits;
}

std::optional<QString> decrementInteger(const QString& integer)
{
    validateInteger(integer);
    const QChar head = integer.front();
    QString digits = integer.mid(1);
    bool borrow = true;
    for (qsizetype i = digits.size() - 1; borrow && i >= 0; --i) {
        const int d = digitValue(digits[i]) - 1;
        borrow = d == -1;
        digits[i] = digitChar(borrow ? kBase - 1 : d);
    }
    if (!borrow)
        return head + digits;
    if (head == u'a')
        return u"Zz"_s;
    if (head == u'A')
        return std::nullopt;
    const QChar previous(head.unicode() - 1);
    // The mirror of the increment: "b00" becomes "az" and "Z0" becomes "Yzz".
    if (previous < u'Z')
        digits += u'z';
    else
        digits.chop(1);
    return previous + digits;
}

// A fraction strictly between a and b (b absent: open above).
QString midpoint(const QString& a, const std::optional<QString>& b)
{
    if (b && a >= *b)
        fail(u"Second order key must be greater than the first: "_s + a + u", "_s + *b);
    if (a.endsWith(u'0') || (b && b->endsWith(u'0')))
        fail(u"Trailing zeros are not allowed: "_s + a + u", "_s + (b ? *b : u"null"_s));
    if (b) {
        qsizetype n = 0;
        // a is read as if padded with zeros, so "" and "01" share the prefix "0"; the recursion
        // then works on "" and "1".
        while (n < b->size() && (n < a.size() ? a[n] : QChar(u'0')) == (*b)[n])
            ++n;
        if (n > 0)
            return b->left(n) + midpoint(a.mid(n), b->mid(n));
    }
    const int da = a.isEmpty() ? 0 : digitValue(a.front());
    const int db = (!b || b->isEmpty()) ? kBase : digitValue(b->front());
    // With a gap of two or more, one digit is enough and is never '0': digits 1 and 4 give 3, and
    // an empty a with no b gives 31, which is 'V'.
    if (db - da > 1)
        return QString(digitChar((da + db + 1) / 2));
    // b starts one above a, so its first digit alone lies between: "1" and "25" give "2".
    if (b && b->size() > 1)
        return b->left(1);
    // No digit fits here, so a's digit is kept and the search goes on above the rest of a: "1" and
    // "2" give "1V".
    return digitChar(da) + midpoint(a.mid(1), std::nullopt);
}

QString keyBefore(const QString& b)
{
    validateKey(b);
    const QString integer = integerPart(b);
    const QString fraction = b.mid(integer.size());
    if (integer == kSmallestInteger)
        return integer + midpoint(QString(), fraction);
    if (integer < b)
        return integer;
    // Only the smallest integer part has no predecessor, and it was handled above.
    return *decrementInteger(integer);
}

QString keyAfter(const QString& a)
{
    validateKey(a);
    const QString integer = integerPart(a);
    const QString fraction = a.mid(integer.size());
    if (auto next = incrementInteger(integer))
        return *next;
    return integer + midpoint(fraction, std::nullopt);
}

QString keyBetween(const QString& a, const QString& b)
{
    validateKey(a);
    validateKey(b);
    if (a >= b)
        fail(u"Second order key must be greater than the first: "_s + a + u", "_s + b);
    const QString ia = integerPart(a);
    const QString fa = a.mid(ia.size());
    const QString ib = integerPart(b);
    if (ia == ib)
        return ia + midpoint(fa, b.mid(ib.size()));
    // ia < ib, so ia has a successor.
    const QString next = *incrementInteger(ia);
    // next may equal b, which leaves no free integer: "a0" and "a1" give "a0V", while "a0" and
    // "a2" give "a1".
    if (next < b)
        return next;
    return ia + midpoint(fa, std::nullopt);
}

} // namespace

QString Indexing::generateKeyBetween(const std::optional<QString>& a, const std::optional<QString>& b) const
{
    if (!a && !b)
        return u"a0"_s;
    if (!a)
        return keyBefore(*b);
    if (!b)
        return keyAfter(*a);
    return keyBetween(*a, *b);
}

QStringList Indexing::generateNKeysBetween(int n) const
{
    QStringList keys;
    if (n < 1)
        return keys;
    keys.reserve(n);
    keys.append(u"a0"_s);
    while (keys.size() < n)
        keys.append(keyAfter(keys.back()));
    return keys;
}

const Indexing& indexing()
{
    static const Indexing instance;
    return instance;
}

} // namespace tovra
