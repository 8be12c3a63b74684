#pragma once
// The end of the process, and a watchdog that forces it: armed once, it ends
// the process from a thread of its own when the time is up, so a blocked UI
// thread cannot hold the end back.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tovra::platform {

// Flushes the standard streams and ends the process at once with the code:
// no destructors run, so no other thread can trip over a half torn-down
// process.
[[noreturn]] void endProcess(int code);

class ExitWatchdog {
public:
    // How the process ends; called on the watchdog's thread.
    using End = std::function<void(int code)>;

    explicit ExitWatchdog(End end = &endProcess);
    // Disarms a watchdog still waiting (only a test outlives an armed one).
    ~ExitWatchdog();
    ExitWatchdog(const ExitWatchdog&) = delete;
    ExitWatchdog& operator=(const ExitWatchdog&) = delete;

    // Calls the end with `code` once `after` has passed; a second arm does
    // nothing.
    void arm(std::chrono::milliseconds after, int code = 0);
    bool armed() const;

private:
    End end_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool armed_ = false;
    bool disarmed_ = false;
    std::thread thread_;
};

} // namespace tovra::platform
