// Runs a coroutine to its end from a plain test body, with the event loop
// turning meanwhile (also when the task has finished before it is awaited).
#pragma once

#include "common/wait_for_task.h"

namespace tovra::test {

template <typename T>
T runTask(QCoro::Task<T> task)
{
    return waitForTask(std::move(task));
}

} // namespace tovra::test
