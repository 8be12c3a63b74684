#pragma once
// From USB HID usages of the keyboard page to the keys of the system: the
// Linux input (evdev) code, and the X11 keycode an evdev-based X server gives
// it (the evdev code plus 8).
#include <QtGlobal>

#include <optional>

namespace tovra::platform {

// Nothing for another page or a usage without a key.
std::optional<quint16> evdevCodeForHidUsage(quint32 usage);
std::optional<quint8> x11KeycodeForHidUsage(quint32 usage);

} // namespace tovra::platform
