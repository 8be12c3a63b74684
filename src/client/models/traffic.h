#pragma once
// A traffic sample in bytes: per second as the current traffic, running
// totals as the total traffic.
#include "common/record.h"

namespace tovra {

struct Traffic {
    using Self = Traffic;
    static constexpr std::string_view recordName = "Traffic";

    double up = 0;
    double down = 0;

    bool operator==(const Traffic&) const = default;
    static constexpr auto fields() { return std::tuple{TOVRA_FIELD(up), TOVRA_FIELD(down)}; }

    double speed() const { return up + down; }
    // "↑ 1.5KB/s   ↓ 2KB/s"
    QString speedText() const;
};

} // namespace tovra
