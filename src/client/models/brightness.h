#pragma once
// The system's light or dark setting.
#include "common/enum_meta.h"

namespace tovra {
TOVRA_ENUM(Brightness, light, dark)
}
