/*
 * Shows the figure kept in the process-wide MemoryState and, given a container, owns the poll that
 * refreshes it.
 */
#include "views/dashboard/memory_info_model.h"

#include "actions/detached_task.h"
#include "common/num_ext.h"
#include "providers/service_cells.h"
#include "views/dashboard/memory_poll.h"
#include "views/dashboard/memory_sources.h"

using namespace Qt::StringLiterals;

namespace tovra {

MemoryInfoModel::MemoryInfoModel(QObject* parent) : CardModel(parent)
{
    MemoryState& state = memoryStateNotifier();
    connect(&state, &MemoryState::bytesChanged, this, &MemoryInfoModel::show);
    // The state signals only changes, so a card made after a measurement fills itself here instead
    // of waiting for the next different figure.
    show();
    if (StateContainer* c = cells())
        poll_ = std::make_unique<MemoryPoll>(*c->read(frameHookProvider()), *c->read(residentMemoryProvider()),
                                             *c->read(coreMemoryProvider()), state);
}

// Defined here because the unique_ptr needs the complete MemoryPoll type to delete it.
MemoryInfoModel::~MemoryInfoModel() = default;

double MemoryInfoModel::bytes() const { return double(memoryStateNotifier().bytes()); }

void MemoryInfoModel::show()
{
    const TrafficShow shown = traffic(double(memoryStateNotifier().bytes()));
    value_ = shown.value;
    unit_ = shown.unit;
    Q_EMIT changed();
}

// Runs detached, so QML gets control back without waiting for the core.
void MemoryInfoModel::requestGc()
{
    if (StateContainer* c = cells())
        runDetached(c->read(coreMemoryProvider())->requestGc(), u"requestGc"_s);
}

} // namespace tovra
