#pragma once
// Freed memory handed back to the system after large background work.
//
// The C library gives each thread that allocates an arena of its own and
// frees a block into the arena that made it, but returns an arena's pages to
// the system only from its top. A worker that reads a large reply or
// configuration leaves its arena full of freed blocks between the live ones
// (the records it built, dropped later on the UI thread): with a profile of
// thousands of nodes the process kept hundreds of MiB resident that held
// nothing. Every worker task asks for one release once it is done.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace tovra {

inline constexpr std::chrono::milliseconds heapReleaseDelay{1000};

// Blocks of at least this many bytes are mapped apart from the arenas.
inline constexpr std::size_t largeBlockBytes = 128 * 1024;

// Has every block of largeBlockBytes or more mapped on its own and
// unmapped when freed, for the rest of the process; nothing where the C
// library has no such setting. By default the library raises that limit to
// the largest block freed so far, up to 32 MiB: after the first picture of
// the window is freed, every picture, texture and read buffer of a few MiB
// comes from the arena of the thread that made it (the render thread, the
// GL threads, a worker) and stays resident once freed, behind the blocks
// still held after it. A sign-in to a large profile kept about 50 MiB so in
// its first seconds. Called once, before the threads start.
void mapLargeBlocksApart();

// One release of the freed pages of every arena, heapReleaseDelay from now,
// on a worker; requests made meanwhile join it. Without an application it
// releases now, on this thread.
void releaseFreedHeapSoon();

// The release itself, now; nothing where the C library has no such call.
void releaseFreedHeap();

// The releases of releaseFreedHeapSoon, numbered from 1 as they begin:
// `asked` is the one that serves the latest request (it begins after that
// request), `ended` the highest that has ended.
struct HeapReleasePasses {
    std::uint64_t asked = 0;
    std::uint64_t ended = 0;
};
HeapReleasePasses heapReleasePasses();

// Lets go of what `owned` holds on a worker, once the event this thread is
// handling is over (so the callers up the stack have let go of their shares
// too), and then asks for a release of the freed heap. Freeing a list of a
// hundred thousand records holds a thread for a frame or more; without an
// application it is let go here.
void releaseOnWorkerLater(std::shared_ptr<void> owned);

template <class T>
void releaseOnWorkerLater(T value)
{
    releaseOnWorkerLater(std::shared_ptr<void>(std::make_shared<T>(std::move(value))));
}

} // namespace tovra
