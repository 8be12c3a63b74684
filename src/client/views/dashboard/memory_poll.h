#pragma once
// The memory card's measurement: after the next frame the interface draws
// (no frame is asked for, so the figure stands still while nothing is
// drawn), the process's resident memory plus, while the core is connected,
// the core's; the sum is stored in the process-wide memory state, and two
// seconds later the next measurement starts.
#include <QObject>
#include <QPointer>
#include <QtGlobal>

class QTimer;

namespace tovra {

class CoreMemory;
namespace platform {
class FrameHook;
class ResidentMemory;
} // namespace platform

// The last measured figure in bytes, 0 at first; it outlives the cards.
class MemoryState : public QObject {
    Q_OBJECT
public:
    qint64 bytes() const { return bytes_; }
    void setBytes(qint64 bytes);

Q_SIGNALS:
    void bytesChanged();

private:
    qint64 bytes_ = 0;
};
MemoryState& memoryStateNotifier();

class MemoryPoll : public QObject {
    Q_OBJECT
public:
    static constexpr int intervalMs = 2000;

    // The sources and the state must outlive every measurement this starts.
    // The first measurement starts at once.
    MemoryPoll(platform::FrameHook& frames, platform::ResidentMemory& resident, CoreMemory& core, MemoryState& state,
               QObject* parent = nullptr);
    // Cancels the pending timer; a measurement under way still stores its
    // figure but starts no next one.
    ~MemoryPoll() override;

    bool timerPending() const;

private:
    void update();
    void schedule();

    platform::FrameHook& frames_;
    platform::ResidentMemory& resident_;
    CoreMemory& core_;
    MemoryState& state_;
    QTimer* timer_;
};

} // namespace tovra
