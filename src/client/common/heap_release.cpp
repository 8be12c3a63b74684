#include "common/heap_release.h"

#include <QCoreApplication>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdint>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tovra {

namespace {

struct Passes {
    std::mutex mutex;
    // A pass is asked for and has not begun.
    bool pending = false;
    std::uint64_t begun = 0;
    std::uint64_t asked = 0;
    std::uint64_t ended = 0;
};

Passes& passes()
{
    static Passes instance;
    return instance;
}

void releasePass()
{
    Passes& p = passes();
    std::uint64_t mine = 0;
    {
        std::lock_guard lock(p.mutex);
        p.pending = false;
        mine = ++p.begun;
    }
    releaseFreedHeap();
    std::lock_guard lock(p.mutex);
    p.ended = std::max(p.ended, mine);
}

} // namespace

void releaseFreedHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void mapLargeBlocksApart()
{
#if defined(__GLIBC__)
    // Setting the limit also ends its raising, and that of the top's trim.
    mallopt(M_MMAP_THRESHOLD, int(largeBlockBytes));
#endif
}

void releaseFreedHeapSoon()
{
    Passes& p = passes();
    {
        std::lock_guard lock(p.mutex);
        // Whether one is pending or this asks for it, the next pass serves.
        p.asked = p.begun + 1;
        if (p.pending)
            return;
        p.pending = true;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        releasePass();
        return;
    }
    // Walking every arena takes a few milliseconds: not on the UI thread.
    QTimer::singleShot(heapReleaseDelay, app, [] {
        auto releasing = QtConcurrent::run(&releasePass);
        Q_UNUSED(releasing);
    });
}

HeapReleasePasses heapReleasePasses()
{
    Passes& p = passes();
    std::lock_guard lock(p.mutex);
    return {p.asked, p.ended};
}

void releaseOnWorkerLater(std::shared_ptr<void> owned)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [owned = std::move(owned)]() mutable {
            auto releasing = QtConcurrent::run([owned = std::move(owned)]() mutable {
                owned.reset();
                // What was let go of is given back to the system, not kept
                // in the arenas (a long list, a document of many lines).
                releaseFreedHeapSoon();
            });
            Q_UNUSED(releasing);
        },
        Qt::QueuedConnection);
}

} // namespace tovra
