/*
 * Holds the one shared registry, built on the first call.
 */
#include "platform/desktop/desktop_objects.h"

namespace tovra::platform {

DesktopObjects& desktopObjects()
{
    static DesktopObjects objects;
    return objects;
}

} // namespace tovra::platform
