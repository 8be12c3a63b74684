#pragma once
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <chrono>
#include <functional>

namespace tovra::test {

// The limit of a wait for a state: it guards against a hang only. On a
// machine loaded many times over, what takes a second here may take a
// minute, and the wait must still see it; a timing is measured elsewhere.
inline constexpr std::chrono::milliseconds hangGuard = std::chrono::seconds(180);

// Runs the event loop until the condition holds or the limit passes. The
// loop sleeps between events; a short tick wakes it to look again at
// conditions that no event announces.
inline bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = hangGuard)
{
    QDeadlineTimer deadline(limit);
    QTimer tick;
    tick.start(std::chrono::milliseconds(5));
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace tovra::test
