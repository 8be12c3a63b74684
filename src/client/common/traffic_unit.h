#pragma once
// The units of a traffic amount, smallest first: code selects a unit by its
// position (steps of 1,024).
#include "common/enum_meta.h"

namespace tovra {

TOVRA_ENUM(TrafficUnit, B, KB, MB, GB, TB)

} // namespace tovra
