// What a worker returns reaches the awaiting coroutine moved, never copied:
// a result may be a tree of megabytes, and a copy of it (and the frees of
// both) would run on the UI thread.
#include "common/worker_task.h"

#include "support/run_task.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tovra {
namespace {

// Counts the copies made of it; moves are free.
struct Counted {
    int* copies = nullptr;

    explicit Counted(int* count) : copies(count) {}
    Counted(const Counted& other) : copies(other.copies) { ++*copies; }
    Counted(Counted&&) noexcept = default;
    Counted& operator=(const Counted& other)
    {
        copies = other.copies;
        ++*copies;
        return *this;
    }
    Counted& operator=(Counted&&) noexcept = default;
};

TEST(WorkerTask, TheResultIsMovedToTheCallerNeverCopied)
{
    int copies = 0;
    const Counted got = test::runTask(onWorker([&copies] { return Counted(&copies); }));
    EXPECT_EQ(got.copies, &copies);
    EXPECT_EQ(copies, 0);
}

TEST(WorkerTask, WhatTheWorkThrowsReachesTheCaller)
{
    EXPECT_THROW(test::runTask(onWorker([]() -> int { throw std::out_of_range("gone"); })), std::out_of_range);
}

} // namespace
} // namespace tovra
