#pragma once
// When the system last asked the process to end. The time is noted where the
// request arrives (inside a signal handler), so whoever ends the process can
// tell how long the request waited for the event loop before the exit began.

#include <QtGlobal>

#include <optional>

namespace tovra::platform {

// Notes the request's arrival now. Async-signal-safe.
void noteTerminationRequest() noexcept;

// The last request's arrival on the monotonic clock QElapsedTimer reads
// (QElapsedTimer::msecsSinceReference()); none before the first.
std::optional<qint64> terminationRequestedAt();

} // namespace tovra::platform
