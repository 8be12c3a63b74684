/*
 * Wraps a task in a coroutine that awaits it and logs what it throws, so the task that is
 * discarded carries no failure.
 */
#include "actions/detached_task.h"

#include "common/print.h"
#include "providers/global_state.h"

namespace tovra {

namespace {
QCoro::Task<void> guard(QCoro::Task<void> task, QString title)
{
    try {
        co_await std::move(task);
    } catch (...) {
        commonPrint().log(title + u" ===> "_s + errorText(std::current_exception()), LogLevel::warning);
    }
}
} // namespace

void runDetached(QCoro::Task<void> task, QString title) { (void)guard(std::move(task), std::move(title)); }

} // namespace tovra
