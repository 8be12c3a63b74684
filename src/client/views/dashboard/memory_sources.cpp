/*
 * Supplies the memory card's two sources as cells that hand out plain pointers. Readers borrow the
 * objects and must not delete them.
 */
#include "views/dashboard/memory_sources.h"

#include "core/core_controller.h"
#include "platform/process/resident_memory.h"

namespace tovra {

namespace {

// Forwards to the core controller, looked up anew on every call, so the adapter holds no state.
class ControllerMemory final : public CoreMemory {
public:
    bool isCompleted() const override { return coreController().isCompleted(); }
    QCoro::Task<qint64> getMemory() override { return coreController().getMemory(); }
    QCoro::Task<void> requestGc() override { return coreController().requestGc(); }
};

} // namespace

const ComputedCellDef<platform::ResidentMemory*>& residentMemoryProvider()
{
    static const ComputedCellDef<platform::ResidentMemory*> def{
        "residentMemoryProvider", CellLifetime::kept, [](CellRef&) { return &platform::processResidentMemory(); }};
    return def;
}

const ComputedCellDef<CoreMemory*>& coreMemoryProvider()
{
    static const ComputedCellDef<CoreMemory*> def{"coreMemoryProvider", CellLifetime::kept, [](CellRef&) {
                                                      // Static, so the pointer stays valid after this
                                                      // function returns and every evaluation hands out
                                                      // the same object.
                                                      static ControllerMemory memory;
                                                      return static_cast<CoreMemory*>(&memory);
                                                  }};
    return def;
}

} // namespace tovra
