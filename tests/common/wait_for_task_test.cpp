// Waiting for a coroutine from plain code: its result, or its exception,
// whether it ends before or after its first suspension.
#include "common/wait_for_task.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

QCoro::Task<int> answer(bool suspend, bool fail)
{
    if (suspend)
        co_await QCoro::sleepFor(10ms);
    if (fail)
        throw std::runtime_error("no answer");
    co_return 42;
}

QCoro::Task<void> step(bool suspend, bool fail)
{
    if (suspend)
        co_await QCoro::sleepFor(10ms);
    if (fail)
        throw std::runtime_error("step failed");
}

TEST(WaitForTaskTest, GivesTheResultOrRethrowsBeforeAndAfterASuspension)
{
    for (const bool suspend : {false, true}) {
        EXPECT_EQ(tovra::waitForTask(answer(suspend, false)), 42) << suspend;
        EXPECT_THROW(tovra::waitForTask(answer(suspend, true)), std::runtime_error) << suspend;
        EXPECT_NO_THROW(tovra::waitForTask(step(suspend, false))) << suspend;
        EXPECT_THROW(tovra::waitForTask(step(suspend, true)), std::runtime_error) << suspend;
    }
}

} // namespace
