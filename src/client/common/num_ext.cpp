#include "common/num_ext.h"

#include "common/traffic_unit.h"

#include <cmath>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace tovra {

QString show(const TrafficShow& traffic) { return traffic.value + traffic.unit; }

TrafficShow traffic(double bytes)
{
    int unit = 0;
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    return TrafficShow{fixed(bytes), enumQText(static_cast<TrafficUnit>(unit))};
}

namespace {
// printf rounds exact halves to even (1.25 -> "1.2"); the display rounds them
// away from zero (1.25 -> "1.3"). A double is an exact half at one decimal
// only when its fraction is .25 or .75.
bool isExactHalf(double a)
{
    const double quarters = a * 4;
    return quarters == std::floor(quarters) && std::fmod(quarters, 2) == 1 && a < 9.0e15;
}
} // namespace

QString fixed(double value)
{
    if (std::isnan(value))
        return u"NaN"_s;
    if (std::isinf(value))
        return value > 0 ? u"Infinity"_s : u"-Infinity"_s;
    char buffer[400];
    const double magnitude = std::fabs(value);
    if (isExactHalf(magnitude)) {
        const double whole = std::floor(magnitude);
        const bool quarter = magnitude - whole < 0.5;
        std::snprintf(buffer, sizeof buffer, "%s%.0f.%c", value < 0 ? "-" : "", whole, quarter ? '3' : '8');
    } else {
        std::snprintf(buffer, sizeof buffer, "%.1f", value);
    }
    QString text = QString::fromLatin1(buffer);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

} // namespace tovra
