/*
 * Forces the process to end from a separate thread when a deadline passes, unless the watchdog is
 * destroyed first.
 */
#include "platform/process/exit_watchdog.h"

#include <cstdio>
#include <unistd.h>

namespace tovra::platform {

void endProcess(int code)
{
    std::fflush(nullptr);
    ::_exit(code);
}

ExitWatchdog::ExitWatchdog(End end) : end_(std::move(end)) {}

ExitWatchdog::~ExitWatchdog()
{
    {
        std::lock_guard lock(mutex_);
        disarmed_ = true;
    }
    wake_.notify_all();
    // Joined outside the lock, because the waiting thread has to take the mutex again to wake.
    if (thread_.joinable())
        thread_.join();
}

void ExitWatchdog::arm(std::chrono::milliseconds after, int code)
{
    std::lock_guard lock(mutex_);
    if (armed_)
        return;
    armed_ = true;
    const auto deadline = std::chrono::steady_clock::now() + after;
    thread_ = std::thread([this, deadline, code] {
        std::unique_lock lock(mutex_);
        if (wake_.wait_until(lock, deadline, [this] { return disarmed_; }))
            return;
        // Released so that armed() does not block while the end runs.
        lock.unlock();
        end_(code);
    });
}

bool ExitWatchdog::armed() const
{
    std::lock_guard lock(mutex_);
    return armed_;
}

} // namespace tovra::platform
