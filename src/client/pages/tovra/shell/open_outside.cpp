/*
 * Hands the opening of an address to the global state's safeRun inside a detached task, so the
 * caller does not wait for it.
 */
#include "open_outside.h"

#include "actions/detached_task.h"
#include "providers/global_state.h"

namespace tovra::shell {

namespace {

// By value: the coroutine may still need the address after openOutside has returned.
QCoro::Task<void> open(QString address)
{
    auto opening = globalState().safeRun([address]() -> QCoro::Task<void> { return globalState().openUrl(address); });
    co_await std::move(opening);
}

} // namespace

void openOutside(const QString& address, const QString& title) { runDetached(open(address), title); }

} // namespace tovra::shell
