/*
 * Reads through the qint64 codec, so its failures pass through, and builds the clock text from
 * integer parts without rounding.
 */
#pragma once
// Durations in records are written as whole microseconds; the text form reads
// like a clock ("24:00:00.000000").
#include "common/record.h"

#include <chrono>

namespace tovra {

using namespace Qt::StringLiterals;

template <>
struct JsonCodec<std::chrono::microseconds> {
    static std::chrono::microseconds read(const Json& j)
    {
        return std::chrono::microseconds(JsonCodec<qint64>::read(j));
    }
    static Json write(std::chrono::microseconds v) { return qint64(v.count()); }
    static QString show(std::chrono::microseconds v)
    {
        const qint64 us = v.count();
        // The sign is taken off first so that the divisions and remainders work on a positive
        // count: -3723000045 gives "-1:02:03.000045". Hours do not wrap at 24.
        const qint64 a = us < 0 ? -us : us;
        return u"%1%2:%3:%4.%5"_s.arg(us < 0 ? u"-"_s : QString())
            .arg(a / 3600000000LL)
            .arg((a / 60000000LL) % 60, 2, 10, QLatin1Char('0'))
            .arg((a / 1000000LL) % 60, 2, 10, QLatin1Char('0'))
            .arg(a % 1000000LL, 6, 10, QLatin1Char('0'));
    }
};

} // namespace tovra
