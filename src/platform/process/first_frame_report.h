#pragma once
// How long a program took to show its first frame, for start-up
// measurements. When the environment variable TOVRA_FIRST_FRAME_REPORT names
// a file, the first call of reportFirstFrame() writes into it the
// milliseconds from the start of the process, as the kernel records it, to
// that call; without the variable it does nothing. The start is the kernel's,
// not main()'s, so loading the program and its libraries is counted too.

#include <QByteArrayView>

#include <optional>

namespace tovra::platform {

// Connect a window's frameSwapped to this with a direct connection: it may
// run on the render thread, and only its first call in the process counts.
void reportFirstFrame();

// The start time of a process in clock ticks since boot: field 22 of its
// /proc/<pid>/stat line. The second field, the command name in parentheses,
// may itself hold spaces and parentheses, so fields are counted from the last
// closing parenthesis. Nothing when the line does not have that shape.
std::optional<long long> processStartTicks(QByteArrayView statLine);

// Milliseconds from this process's start to now, against the boot-time
// clock the kernel counts start times on; nothing when /proc cannot tell.
std::optional<double> millisSinceProcessStart();

} // namespace tovra::platform
