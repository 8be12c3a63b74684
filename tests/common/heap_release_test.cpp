// A worker that builds many small blocks and keeps a few leaves its arena
// full of freed ones; once its task is awaited, those pages go back to the
// system instead of staying resident for the rest of the run.
#include "common/heap_release.h"
#include "common/worker_task.h"

#include "support/resident_memory.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace tovra {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool ownAllocator = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool ownAllocator = false;
#else
constexpr bool ownAllocator = true;
#endif
#else
constexpr bool ownAllocator = true;
#endif

using Blocks = QList<QByteArray>;

// About 128 MiB in blocks of 256 bytes, each written so its page is
// resident; one in 64 survives, so no page of the arena is free at its top.
Blocks fragmentedWork()
{
    constexpr int count = 512 * 1024;
    constexpr int size = 256;
    Blocks all;
    all.reserve(count);
    for (int i = 0; i < count; ++i)
        all.append(QByteArray(size, char(i)));
    Blocks kept;
    for (int i = 0; i < count; i += 64)
        kept.append(all[i]);
    return kept;
}

TEST(HeapReleaseTest, freedBlocksOfAWorkerLeaveTheResidentMemory)
{
#if !defined(__GLIBC__)
    GTEST_SKIP() << "the release is the GNU C library's";
#endif
    if (!ownAllocator)
        GTEST_SKIP() << "a sanitizer's allocator keeps its own pages";
    releaseFreedHeap();
    const double before = test::residentMiB();
    const Blocks kept = test::runTask(onWorker([] { return fragmentedWork(); }));
    ASSERT_EQ(kept.size(), 512 * 1024 / 64);
    const double afterWork = test::residentMiB();
    // What the fault looked like: the freed blocks stay resident.
    ASSERT_GT(afterWork - before, 64.0) << "the work did not leave freed pages behind";

    EXPECT_TRUE(test::waitUntil([&] { return test::residentMiB() - before < (afterWork - before) / 3; },
                                heapReleaseDelay * 10))
        << "resident before " << before << " MiB, after the work " << afterWork << " MiB, now "
        << test::residentMiB() << " MiB";
}

// A large block freed while smaller ones made after it are still held goes
// back to the system at once, even after a larger one was freed before it
// (which raises the C library's own limit past it) and in the arena of a
// thread other than the main one, as the render and GL threads have.
TEST(HeapReleaseTest, aLargeBlockFreedBehindHeldOnesLeavesTheResidentMemory)
{
#if !defined(__GLIBC__)
    GTEST_SKIP() << "the setting is the GNU C library's";
#endif
    if (!ownAllocator)
        GTEST_SKIP() << "a sanitizer's allocator keeps its own pages";
    mapLargeBlocksApart();
    constexpr std::size_t mib = 1024 * 1024;
    double held = 0;
    double freed = 0;
    std::thread([&] {
        const auto written = [](std::size_t size) {
            void* block = std::malloc(size);
            std::memset(block, 1, size);
            return block;
        };
        std::free(written(24 * mib));
        void* picture = written(12 * mib);
        void* after = written(64);
        held = test::residentMiB();
        std::free(picture);
        freed = test::residentMiB();
        std::free(after);
    }).join();
    EXPECT_LT(freed, held - 8) << "resident with the block " << held << " MiB, once it is freed " << freed << " MiB";
}

// A value let go later is freed on a worker, once the event that let go of it
// is over: not on this thread, which may be the UI thread.
TEST(HeapReleaseTest, AValueLetGoLaterIsFreedOnAWorker)
{
    struct Noted {
        std::shared_ptr<std::atomic<QThread*>> freedOn;
        Noted(Noted&&) = default;
        explicit Noted(std::shared_ptr<std::atomic<QThread*>> where) : freedOn(std::move(where)) {}
        ~Noted()
        {
            if (freedOn)
                *freedOn = QThread::currentThread();
        }
    };
    auto freedOn = std::make_shared<std::atomic<QThread*>>(nullptr);
    releaseOnWorkerLater(Noted(freedOn));
    EXPECT_EQ(freedOn->load(), nullptr) << "freed while the caller's event still runs";
    ASSERT_TRUE(test::waitUntil([&] { return freedOn->load() != nullptr; }));
    EXPECT_NE(freedOn->load(), QThread::currentThread());
}

} // namespace
} // namespace tovra
