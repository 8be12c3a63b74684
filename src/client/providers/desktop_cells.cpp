/*
 * Supplies the desktop objects, the process end and the local address source as kept cells. Each
 * definition is a static built on the first call, so every caller gets the same one.
 */
#include "providers/desktop_cells.h"

#include "common/utils.h"
#include "platform/desktop/desktop_objects.h"
#include "platform/process/exit_watchdog.h"

namespace tovra {

const ComputedCellDef<platform::DesktopObjects*>& desktopObjectsProvider()
{
    static const ComputedCellDef<platform::DesktopObjects*> def{"desktopObjectsProvider", CellLifetime::kept,
                                                                [](CellRef&) { return &platform::desktopObjects(); }};
    return def;
}

const ComputedCellDef<ProcessEnd>& processEndProvider()
{
    static const ComputedCellDef<ProcessEnd> def{"processEndProvider", CellLifetime::kept,
                                                 [](CellRef&) { return ProcessEnd(&platform::endProcess); }};
    return def;
}

const ComputedCellDef<LocalIpSource>& localIpSourceProvider()
{
    // The cell holds a function, so the address is looked up at each call of that function.
    static const ComputedCellDef<LocalIpSource> def{
        "localIpSourceProvider", CellLifetime::kept,
        [](CellRef&) { return LocalIpSource([] { return utils().getLocalIpAddress(); }); }};
    return def;
}

} // namespace tovra
