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

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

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
// Page numbers, in ascending order.
using Pages = std::vector<std::uintptr_t>;

const std::uintptr_t pageSize = std::uintptr_t(sysconf(_SC_PAGESIZE));

// What a worker's blocks cost: how many of the pages they lay on are
// resident now. The process's whole resident memory would count what its
// other threads and the shared libraries' pages do meanwhile, which a loaded
// machine moves by tens of MiB. A page no longer mapped is not resident.
std::size_t residentPages(const Pages& pages)
{
    const auto at = [](std::uintptr_t page) { return reinterpret_cast<void*>(page * pageSize); };
    std::size_t resident = 0;
    std::vector<unsigned char> in;
    for (std::size_t run = 0, end = 0; run < pages.size(); run = end) {
        end = run + 1;
        while (end < pages.size() && pages[end] == pages[end - 1] + 1)
            ++end;
        in.assign(end - run, 0);
        if (mincore(at(pages[run]), (end - run) * pageSize, in.data()) != 0) {
            // Part of the run is unmapped: page by page.
            for (std::size_t i = run; i < end; ++i)
                if (mincore(at(pages[i]), pageSize, &in[i - run]) != 0)
                    in[i - run] = 0;
        }
        for (unsigned char page : in)
            resident += page & 1;
    }
    return resident;
}

struct Work {
    Blocks kept;
    // The pages every block made lay on, its header included.
    Pages pages;
};

// About 128 MiB in blocks of 256 bytes, each written so its page is
// resident; one in 64 survives, so no page of the arena is free at its top.
Work fragmentedWork()
{
    constexpr int count = 512 * 1024;
    constexpr int size = 256;
    constexpr std::uintptr_t header = 32;
    Blocks all;
    all.reserve(count);
    for (int i = 0; i < count; ++i)
        all.append(QByteArray(size, char(i)));
    Work work;
    work.pages.reserve(2 * count);
    for (const QByteArray& block : all) {
        const auto start = reinterpret_cast<std::uintptr_t>(block.constData());
        for (std::uintptr_t page = (start - header) / pageSize; page <= (start + size) / pageSize; ++page)
            work.pages.push_back(page);
    }
    std::sort(work.pages.begin(), work.pages.end());
    work.pages.erase(std::unique(work.pages.begin(), work.pages.end()), work.pages.end());
    for (int i = 0; i < count; i += 64)
        work.kept.append(all[i]);
    return work;
}

TEST(HeapReleaseTest, freedBlocksOfAWorkerLeaveTheResidentMemory)
{
#if !defined(__GLIBC__)
    GTEST_SKIP() << "the release is the GNU C library's";
#endif
    if (!ownAllocator)
        GTEST_SKIP() << "a sanitizer's allocator keeps its own pages";
    const Work work = test::runTask(onWorker([] { return fragmentedWork(); }));
    ASSERT_EQ(work.kept.size(), 512 * 1024 / 64);
    const std::size_t afterWork = residentPages(work.pages);
    constexpr double mib = 1024 * 1024;
    // What the fault looked like: the freed blocks stay resident.
    ASSERT_GT(double(afterWork * pageSize) / mib, 64.0) << "the work did not leave freed pages behind";

    // The release the awaited task asked for, and no later one: once it has
    // ended, only the pages that still hold a kept block stay, about one in
    // four. (Its delay is a second; the wait is for the pass, not a time.)
    const std::uint64_t asked = heapReleasePasses().asked;
    ASSERT_TRUE(test::waitUntil([&] { return heapReleasePasses().ended >= asked; }))
        << "the release asked for after the work never ran";
    const std::size_t now = residentPages(work.pages);
    EXPECT_LT(now, afterWork / 3) << "of the blocks' pages, resident after the work "
                                  << double(afterWork * pageSize) / mib << " MiB, after its release "
                                  << double(now * pageSize) / mib << " MiB";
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
