/*
 * Creates one instance per thread, on that thread's first call.
 */
#include "common/debouncer.h"

namespace tovra {

Debouncer& debouncer()
{
    thread_local Debouncer instance;
    return instance;
}

} // namespace tovra
