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

namespace tovra {

inline constexpr std::chrono::milliseconds heapReleaseDelay{1000};

// One release of the freed pages of every arena, heapReleaseDelay from now,
// on a worker; requests made meanwhile join it. Without an application it
// releases now, on this thread.
void releaseFreedHeapSoon();

// The release itself, now; nothing where the C library has no such call.
void releaseFreedHeap();

} // namespace tovra
