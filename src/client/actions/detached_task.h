#pragma once
// Work that nobody awaits (a timer tick, a button, an event of the core):
// its failure must not reach the event loop, so it is logged here.

#include <QString>

#include <qcoro/qcorotask.h>

namespace tovra {

// Runs the task to its end; a failure is logged as a warning under the title.
void runDetached(QCoro::Task<void> task, QString title);

} // namespace tovra
