#pragma once
// Where the memory card's figures come from: this process's resident memory
// and the proxy core's own figure. Cells of the state container, so a test
// (or another platform) hands in its own sources through overrides.
#include "providers/state_container.h"

#include <QtGlobal>

#include <qcoro/qcorotask.h>

namespace tovra {

namespace platform {
class ResidentMemory;
}

// The proxy core as the memory card sees it.
class CoreMemory {
public:
    virtual ~CoreMemory() = default;
    // The link to the core is established.
    virtual bool isCompleted() const = 0;
    // The core's memory in bytes (0 for an empty reply); may fail.
    virtual QCoro::Task<qint64> getMemory() = 0;
    // Asks the core to collect garbage; completes with its answer.
    virtual QCoro::Task<void> requestGc() = 0;
};

// The process's reader of /proc/self/statm.
const ComputedCellDef<platform::ResidentMemory*>& residentMemoryProvider();
// The process-wide core controller.
const ComputedCellDef<CoreMemory*>& coreMemoryProvider();

} // namespace tovra
