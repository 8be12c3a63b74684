/*
 * Orders proxies by rank, then by delay, then by group.
 */
#include "models/delay.h"

namespace tovra {
namespace {
int rank(qint64 delay) { return delay > 0 ? 0 : delay == 0 ? 1 : 2; }
} // namespace

int DelayState::compareTo(const DelayState& other) const
{
    // Delays 120, 0 and -1 rank 0, 1 and 2.
    if (const int r = rank(delay) - rank(other.delay))
        return r;
    if (delay != other.delay)
        return delay < other.delay ? -1 : 1;
    if (group != other.group)
        return group ? -1 : 1;
    return 0;
}

} // namespace tovra
