/*
 * Publishes process-wide service objects as cells that hold plain pointers. A build calls a global
 * accessor and takes the address of what it returns, so the cell owns nothing and the object must
 * outlive whoever reads the pointer. None of the builds watches another cell, so changes elsewhere
 * in the graph leave these pointers alone.
 */
#include "providers/service_cells.h"

#include "core/core_controller.h"
#include "network/request.h"
#include "helper/system.h"
#include "platform/desktop/colour_source.h"
#include "platform/desktop/frame_hook.h"
#include "preferences/preferences.h"

namespace tovra {

const ComputedCellDef<CoreController*>& coreControllerProvider()
{
    // The static is created on the first call and returned by every later one, so all callers name
    // one definition. The accessor inside the lambda runs when a container builds the cell, not
    // when the definition is made.
    static const ComputedCellDef<CoreController*> def{"coreControllerProvider", CellLifetime::kept,
                                                      [](CellRef&) { return &coreController(); }};
    return def;
}

const ComputedCellDef<System*>& systemProvider()
{
    static const ComputedCellDef<System*> def{"systemProvider", CellLifetime::kept, [](CellRef&) { return &system(); }};
    return def;
}

const ComputedCellDef<Preferences*>& preferencesProvider()
{
    static const ComputedCellDef<Preferences*> def{"preferencesProvider", CellLifetime::kept,
                                                   [](CellRef&) { return &preferences(); }};
    return def;
}

const ComputedCellDef<platform::FrameHook*>& frameHookProvider()
{
    static const ComputedCellDef<platform::FrameHook*> def{"frameHookProvider", CellLifetime::kept,
                                                           [](CellRef&) { return &platform::qtFrameHook(); }};
    return def;
}

const ComputedCellDef<platform::ColourSource*>& colourSourceProvider()
{
    static const ComputedCellDef<platform::ColourSource*> def{"colourSourceProvider", CellLifetime::kept,
                                                              [](CellRef&) { return &platform::qtColourSource(); }};
    return def;
}

const ComputedCellDef<Request*>& requestClientProvider()
{
    static const ComputedCellDef<Request*> def{"requestClientProvider", CellLifetime::kept,
                                               [](CellRef&) { return &request(); }};
    return def;
}

} // namespace tovra
