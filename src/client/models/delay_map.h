#pragma once
// Measured delays: test URL -> proxy name -> milliseconds (absent when no
// figure is known, -1 when the test failed).
#include "common/ordered.h"

#include <QString>

#include <optional>

namespace tovra {

using DelayMap = OrderedMap<QString, OrderedMap<QString, std::optional<qint64>>>;

} // namespace tovra
