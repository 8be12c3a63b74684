#pragma once
// The process-wide services the cells and actions reach: the real ones,
// unless a container overrides them (tests hand in their own).

#include "providers/state_container.h"

namespace tovra {

class CoreController;
class Preferences;
class Request;
class System;
namespace platform {
class ColourSource;
class FrameHook;
} // namespace platform

const ComputedCellDef<CoreController*>& coreControllerProvider();
// The helper service check and the elevated installation.
const ComputedCellDef<System*>& systemProvider();
const ComputedCellDef<Preferences*>& preferencesProvider();
const ComputedCellDef<platform::FrameHook*>& frameHookProvider();
const ComputedCellDef<platform::ColourSource*>& colourSourceProvider();
// The client's HTTP client for what is not a gateway call (the IP check).
const ComputedCellDef<Request*>& requestClientProvider();

} // namespace tovra
