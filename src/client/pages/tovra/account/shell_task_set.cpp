/*
 * Counts detached coroutines and lets an owner wait, with a limit, until none is left. Each
 * started task runs inside a wrapper that logs its failure and counts it out, and the last one out
 * wakes the waiters.
 */
#include "pages/tovra/account/shell_task_set.h"

#include "common/print.h"
#include "views/frame_services.h"

namespace tovra::pages::account {

using namespace Qt::StringLiterals;

// Shared with the running tasks: a task that ends after its set is gone
// still counts itself out without touching the set.
struct ShellTaskSet::Count {
    int running = 0;
    WakeList idle;
};

namespace {
QCoro::Task<void> counted(std::shared_ptr<ShellTaskSet::Count> count, QCoro::Task<void> task, QString title)
{
    try {
        co_await std::move(task);
    } catch (...) {
        commonPrint().log(title + u" ===> "_s + errorText(std::current_exception()), LogLevel::warning);
    }
    // Reached after success and failure alike, since the catch above swallows the exception;
    // otherwise a failed task would keep settled() waiting until its limit.
    if (--count->running == 0)
        count->idle.wakeAll();
}
} // namespace

ShellTaskSet::ShellTaskSet() : count_(std::make_shared<Count>()) {}

ShellTaskSet::~ShellTaskSet() { count_->idle.wakeAll(); }

void ShellTaskSet::start(QCoro::Task<void> task, QString title)
{
    // Counted before the wrapper is called: a QCoro task runs at once, and one that never suspends
    // counts itself out before the call returns.
    ++count_->running;
    (void)counted(count_, std::move(task), std::move(title));
}

int ShellTaskSet::running() const { return count_->running; }

QCoro::Task<bool> ShellTaskSet::settled(std::chrono::milliseconds limit)
{
    // A local share keeps the count alive if the set is destroyed during the wait, so nothing
    // below may use a member.
    const std::shared_ptr<Count> count = count_;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (count->running > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds(0))
            co_return false;
        auto waiting = count->idle.wait(left);
        const bool woken = co_await std::move(waiting);
        // A wait that timed out just as the last task ended still succeeds. After a wake with
        // tasks running again, the loop waits for the rest only: with a limit of 500 ms and a wake
        // at 200, at most 300 more.
        if (!woken && count->running > 0)
            co_return false;
    }
    co_return true;
}

} // namespace tovra::pages::account
