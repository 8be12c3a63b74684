/*
 * Builds each id under one lock: reads the replaceable clock, compares it with the last
 * millisecond used, then packs time, worker and sequence into one number.
 */
#include "common/snowflake.h"

#include <QDateTime>

#include <stdexcept>
#include <string>

namespace tovra {

Snowflake::Snowflake() : Snowflake([] { return QDateTime::currentMSecsSinceEpoch(); }) {}

Snowflake::Snowflake(Clock clock) : clock_(std::move(clock)) {}

qint64 Snowflake::id()
{
    std::lock_guard lock(mutex_);
    qint64 now = clock_();
    if (now < lastMs_)
        throw std::invalid_argument("Clock moved backwards. Refusing to generate id for "
                                    + std::to_string(lastMs_ - now) + " milliseconds");
    if (now == lastMs_) {
        sequence_ = (sequence_ + 1) & 0xFFF;
        if (sequence_ == 0) {
            // All 4,096 ids of this millisecond are gone: wait for the next one.
            while (now <= lastMs_)
                now = clock_();
        }
    } else {
        sequence_ = 0;
    }
    lastMs_ = now;
    // One millisecond after epochMs, with sequence 5, this is (1 << 22) | (1 << 12) | 5 = 4194304
    // + 4096 + 5 = 4198405.
    return ((now - epochMs) << 22) | (workerId << 12) | sequence_;
}

qint64 Snowflake::buildId(std::optional<qint64> id) { return id ? *id : snowflake().id(); }

Snowflake& snowflake()
{
    static Snowflake instance;
    return instance;
}

} // namespace tovra
