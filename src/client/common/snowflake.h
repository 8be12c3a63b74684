#pragma once
// Time-ordered 64-bit ids of profiles, rules, scripts and proxy groups:
// milliseconds since 2024-01-01T00:00:00Z in bits 22..62, worker 1 in bits
// 12..21, a per-millisecond sequence in bits 0..11.
//
// The whole process shares one generator behind a mutex: background workers
// run on real threads here, and separate generators with the same worker
// number would hand out the same id within one millisecond.
#include <QtGlobal>

#include <functional>
#include <mutex>
#include <optional>

namespace tovra {

class Snowflake {
public:
    // Milliseconds since the Unix epoch.
    using Clock = std::function<qint64()>;

    static constexpr qint64 epochMs = 1704067200000LL;
    static constexpr qint64 workerId = 1;

    Snowflake();
    explicit Snowflake(Clock clock);

    // The next id; fails with std::invalid_argument when the clock went back.
    qint64 id();

    // The given id, else the next id of the process-wide generator.
    static qint64 buildId(std::optional<qint64> id);

private:
    Clock clock_;
    std::mutex mutex_;
    qint64 lastMs_ = -1;
    qint64 sequence_ = 0;
};

// The process-wide generator, created on first use.
Snowflake& snowflake();

} // namespace tovra
