// Memory sources for the memory card's tests: a fixed resident figure and a
// core whose memory reply can be held back until the test releases it.
#pragma once

#include "platform/process/resident_memory.h"
#include "views/dashboard/memory_sources.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <stdexcept>

namespace tovra::test {

class FixedResident final : public platform::ResidentMemory {
public:
    std::int64_t residentBytes() override
    {
        ++reads;
        return bytes;
    }
    std::int64_t bytes = 1000;
    int reads = 0;
};

// A core whose memory reply waits, while `held`, until the gate fires.
class FakeCore final : public CoreMemory {
public:
    FakeCore() { gate.setSingleShot(true); }
    bool isCompleted() const override { return connected; }
    QCoro::Task<qint64> getMemory() override
    {
        ++asked;
        if (held) {
            gate.start(3600 * 1000);
            co_await gate;
        }
        if (fails)
            throw std::invalid_argument("the memory figure is not an integer: x");
        co_return bytes;
    }
    QCoro::Task<void> requestGc() override
    {
        ++gcs;
        co_return;
    }
    void release() { gate.start(0); }

    bool connected = false;
    bool fails = false;
    bool held = false;
    qint64 bytes = 500;
    int asked = 0;
    int gcs = 0;
    QTimer gate;
};

} // namespace tovra::test
