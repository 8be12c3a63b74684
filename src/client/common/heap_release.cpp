#include "common/heap_release.h"

#include <QCoreApplication>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tovra {

namespace {

std::atomic<bool> releasePending{false};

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
    if (releasePending.exchange(true))
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        releasePending = false;
        releaseFreedHeap();
        return;
    }
    // Walking every arena takes a few milliseconds: not on the UI thread.
    QTimer::singleShot(heapReleaseDelay, app, [] {
        auto releasing = QtConcurrent::run([] {
            releasePending = false;
            releaseFreedHeap();
        });
        Q_UNUSED(releasing);
    });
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
