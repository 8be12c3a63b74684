#pragma once
// Numbers as display texts: traffic amounts and one-decimal values.
#include "common/record.h"

#include <QString>

namespace tovra {

// A traffic amount ready to show: "1.5" and "KB".
struct TrafficShow {
    using Self = TrafficShow;
    static constexpr std::string_view recordName = "TrafficShow";
    QString value;
    QString unit;
    bool operator==(const TrafficShow&) const = default;
    static constexpr auto fields() { return std::tuple{TOVRA_FIELD(value), TOVRA_FIELD(unit)}; }
};

// The value immediately followed by the unit: "1.5KB".
QString show(const TrafficShow& traffic);

// A byte amount in B, KB, MB, GB or TB (steps of 1,024; TB is the largest).
TrafficShow traffic(double bytes);

// One decimal, rounded to the nearest (halves away from zero), without a
// trailing ".0": 1.04 gives "1", 1.26 gives "1.3", 1023 gives "1023".
QString fixed(double value);

} // namespace tovra
