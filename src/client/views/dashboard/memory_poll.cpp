/*
 * Keeps a loop of measurements going, one at a time. update() waits for a frame, measure() sums
 * the figures and stores them, and its callback starts the timer whose timeout calls update()
 * again. A round may outlive its poll, so it works on the sources and the state directly and
 * reaches the poll only through a guarded pointer.
 */
#include "views/dashboard/memory_poll.h"

#include "actions/detached_task.h"
#include "common/print.h"
#include "platform/desktop/frame_hook.h"
#include "platform/process/resident_memory.h"
#include "views/dashboard/memory_sources.h"

#include <QTimer>

#include <exception>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {

// Stores the figure, then runs `done` (which starts the next round while the
// poll lives).
QCoro::Task<void> measure(platform::ResidentMemory* resident, CoreMemory* core, MemoryState* state,
                          std::function<void()> done)
{
    qint64 total = resident->residentBytes();
    if (core->isCompleted()) {
        // A failed or odd reply of the core must not end the poll: this
        // round shows the client's own figure only.
        try {
            auto pendingGetMemory = core->getMemory();
            const qint64 coreBytes = co_await pendingGetMemory;
            // Zero or a negative reply adds nothing, leaving the client's own figure.
            if (coreBytes > 0)
                total += coreBytes;
        } catch (const std::exception& e) {
            commonPrint().log(u"getMemory failed: "_s + QString::fromUtf8(e.what()), LogLevel::warning);
        }
    }
    // Stored before done(), so the figure is kept even when the poll is gone and no next round
    // follows.
    state->setBytes(total);
    done();
}

} // namespace

void MemoryState::setBytes(qint64 bytes)
{
    if (bytes == bytes_)
        return;
    bytes_ = bytes;
    Q_EMIT bytesChanged();
}

MemoryState& memoryStateNotifier()
{
    static MemoryState state;
    return state;
}

MemoryPoll::MemoryPoll(platform::FrameHook& frames, platform::ResidentMemory& resident, CoreMemory& core,
                       MemoryState& state, QObject* parent)
    : QObject(parent), frames_(frames), resident_(resident), core_(core), state_(state), timer_(new QTimer(this))
{
    // Single shot, started only after a round ends: a slow reply of the core delays the next round
    // instead of overlapping it.
    timer_->setSingleShot(true);
    timer_->setInterval(intervalMs);
    connect(timer_, &QTimer::timeout, this, &MemoryPoll::update);
    update();
}

MemoryPoll::~MemoryPoll() { timer_->stop(); }

bool MemoryPoll::timerPending() const { return timer_->isActive(); }

void MemoryPoll::update()
{
    // Turns null when the poll is destroyed, which the callback checks before it schedules; a
    // plain this would dangle there.
    QPointer<MemoryPoll> self(this);
    frames_.afterNextFrame([resident = &resident_, core = &core_, state = &state_, self] {
        runDetached(measure(resident, core, state,
                            [self] {
                                if (self)
                                    self->schedule();
                            }),
                    u"updateMemory"_s);
    });
}

void MemoryPoll::schedule() { timer_->start(); }

} // namespace tovra
