#pragma once
// A delay test result, and the sort key of a proxy when a group is sorted by
// delay.
#include "common/record.h"

#include <QString>

#include <optional>

namespace tovra {

struct Delay {
    using Self = Delay;
    static constexpr std::string_view recordName = "Delay";

    QString name;
    QString url;
    std::optional<qint64> value; // milliseconds; -1 for a failed test

    bool operator==(const Delay&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(name).required(), TOVRA_FIELD(url).required(), TOVRA_FIELD(value)};
    }
};

struct DelayState {
    using Self = DelayState;
    static constexpr std::string_view recordName = "DelayState";

    qint64 delay = 0; // 0 when not known, negative when failed
    bool group = false;

    bool operator==(const DelayState&) const = default;
    static constexpr auto fields() { return std::tuple{TOVRA_FIELD(delay), TOVRA_FIELD(group)}; }

    // Negative when this one sorts first: known delays ascending, then the
    // untested, then the failed; on equal delays, one reached through a group
    // first.
    int compareTo(const DelayState& other) const;
};

} // namespace tovra
