#pragma once
// Measured delays: test URL -> proxy name -> milliseconds (absent when no
// figure is known, -1 when the test failed).
#include "common/ordered.h"

#include <QString>

#include <optional>

namespace tovra {

using DelayMap = OrderedMap<QString, OrderedMap<QString, std::optional<qint64>>>;

// The figure stored for `proxyName` under `testUrl`, none when none is known.
inline std::optional<qint64> storedDelay(const DelayMap& delays, const QString& testUrl, const QString& proxyName)
{
    const auto* inner = delays.find(testUrl);
    if (!inner)
        return std::nullopt;
    const auto* held = inner->find(proxyName);
    return held ? *held : std::nullopt;
}

} // namespace tovra
