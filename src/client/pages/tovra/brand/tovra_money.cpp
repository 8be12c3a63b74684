#include "pages/tovra/brand/tovra_money.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace tovra::pages::brand {

namespace {

// ECMAScript's Number.prototype.toFixed(2). glibc's printf prints the exact
// binary value correctly rounded, but breaks an exact tie toward even; an
// exact tie at two decimals is an odd multiple of 1/8 (x = m/8, m odd: x*100
// = 12.5m), and toFixed takes the larger magnitude there.
QString toFixedTwo(double value)
{
    if (std::isnan(value))
        return u"NaN"_s;
    const bool negative = value < 0; // -0 prints without a sign, as in toFixed
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e21) {
        // toFixed falls back to the number's shortest text: "1e+21".
        char buffer[64];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific).ptr;
        const QString text = std::isinf(magnitude) ? u"Infinity"_s : QString::fromLatin1(buffer, end - buffer);
        return negative ? u'-' + text : text;
    }
    char buffer[64];
    const double eighths = magnitude * 8; // exact: a power of two
    if (eighths == std::floor(eighths) && std::fmod(eighths, 2) == 1) {
        // m < 2^53, so (25m + 1) / 2 hundredths fits 64 bits.
        const auto m = static_cast<unsigned long long>(eighths);
        const unsigned long long hundredths = (25 * m + 1) / 2;
        std::snprintf(buffer, sizeof buffer, "%s%llu.%02llu", negative ? "-" : "", hundredths / 100, hundredths % 100);
    } else {
        std::snprintf(buffer, sizeof buffer, "%s%.2f", negative ? "-" : "", magnitude);
    }
    return QString::fromLatin1(buffer);
}

} // namespace

QString formatYuan(double amount)
{
    static const QRegularExpression trailingZeros(u"\\.?0+$"_s);
    QString text = toFixedTwo(amount);
    // The first match only, as a non-global replace does: "100.00" loses ".00"
    // and keeps "100".
    const QRegularExpressionMatch match = trailingZeros.match(text);
    if (match.hasMatch())
        text.remove(match.capturedStart(), match.capturedLength());
    return u"¥"_s + text;
}

QString tovraMoneyFromYuan(std::optional<double> amount) { return amount ? formatYuan(*amount) : u"--"_s; }

QString tovraMoneyFromCents(std::optional<double> amount) { return amount ? formatYuan(*amount / 100.0) : u"--"_s; }

} // namespace tovra::pages::brand
