/*
 * Holds the non-template parts of the record codecs: the error for a wrong JSON kind, the text
 * form of doubles, and date-times, which travel as ISO texts with milliseconds and are read
 * through the text codec.
 */
#include "common/record.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace tovra {
namespace detail {

std::string joinedTexts(const std::string_view* texts, std::size_t n)
{
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        if (i)
            out += ", ";
        out += texts[i];
    }
    return out;
}

[[noreturn]] void wrongKind(const char* expected, const Json& got)
{
    std::string shown = got.dump();
    // 57 bytes plus the three dots make 60, which keeps a large value from flooding the message.
    if (shown.size() > 60)
        shown = shown.substr(0, 57) + "...";
    throw JsonReadError(std::string("Expected ") + expected + ", got " + got.type_name() + " " + shown);
}

// Whole numbers keep one decimal ("1.0"), so a double reads as a double.
QString showDouble(double v)
{
    if (std::isnan(v))
        return u"NaN"_s;
    if (std::isinf(v))
        return v > 0 ? u"Infinity"_s : u"-Infinity"_s;
    // The bound keeps huge whole numbers out of fixed notation: 3 shows as "3.0", while 1e21 falls
    // to the shortest form below.
    if (v == std::trunc(v) && std::fabs(v) < 1e21)
        return QString::number(v, 'f', 1);
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

QString fromStd(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

} // namespace detail

QDateTime JsonCodec<QDateTime>::read(const Json& j)
{
    // A value that is no text already throws here.
    auto text = JsonCodec<QString>::read(j);
    auto dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        throw JsonReadError("Invalid date format " + text.toStdString());
    return dt;
}

Json JsonCodec<QDateTime>::write(const QDateTime& v) { return v.toString(Qt::ISODateWithMs).toStdString(); }

QString JsonCodec<QDateTime>::show(const QDateTime& v) { return v.toString(Qt::ISODateWithMs); }

} // namespace tovra
