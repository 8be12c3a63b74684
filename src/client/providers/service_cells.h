#pragma once
// The process-wide services the cells and actions reach: the real ones,
// unless a container overrides them (tests hand in their own).

#include "providers/state_container.h"

namespace tovra {

class CoreController;
class Preferences;
namespace platform {
class ColourSource;
class FrameHook;
} // namespace platform

const ComputedCellDef<CoreController*>& coreControllerProvider();
const ComputedCellDef<Preferences*>& preferencesProvider();
const ComputedCellDef<platform::FrameHook*>& frameHookProvider();
const ComputedCellDef<platform::ColourSource*>& colourSourceProvider();

} // namespace tovra
