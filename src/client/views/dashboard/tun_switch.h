#pragma once
// The TUN switch of the core overrides, read and written the one way every
// switch showing it does.
#include "models/patch_clash_config.h"

#include <functional>

namespace tovra {

bool selectTunEnabled(const PatchClashConfig& config);

// Maps overrides to a copy whose TUN section has `enable` set to the value,
// everything else unchanged; handed to the overrides cell's update.
std::function<PatchClashConfig(const PatchClashConfig&)> withTunEnabled(bool enable);

} // namespace tovra
