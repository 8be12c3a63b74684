#pragma once
// What the life-cycle actions reach on the desktop: the process-wide tray,
// window and system-proxy objects, how the process ends, and where the local
// address comes from. Tests hand a container their own.

#include "providers/state_container.h"

#include <QString>

#include <functional>

namespace tovra {

namespace platform {
class DesktopObjects;
}

using ProcessEnd = std::function<void(int code)>;
using LocalIpSource = std::function<QString()>;

const ComputedCellDef<platform::DesktopObjects*>& desktopObjectsProvider();
// Ends the process (platform::endProcess); it may be called from any thread.
const ComputedCellDef<ProcessEnd>& processEndProvider();
// Utils::getLocalIpAddress.
const ComputedCellDef<LocalIpSource>& localIpSourceProvider();

} // namespace tovra
