#pragma once
// The names of the client's delayed and rate-limited work: one timer per tag
// in `Debouncer` and `Throttler`.
#include "common/enum_meta.h"

namespace tovra {

TOVRA_ENUM(FunctionTag, applyProfile, updateConfig, updateGroups, changeProxy, savePreferences, loadedProvider,
           updateDelay, checkIp, suspend, autoLaunch, renderPause)

} // namespace tovra
