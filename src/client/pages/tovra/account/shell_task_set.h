#pragma once
// The work a long-lived page object started and nobody awaits (a start-up
// step, a button, a timer tick): each task is logged when it fails, as any
// detached work, and counted while it runs, so that the owner's tear-down can
// wait for the last one to end instead of leaving it to run on.
#include "core/wake_list.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

namespace tovra::pages::account {

class ShellTaskSet {
public:
    ShellTaskSet();
    ~ShellTaskSet();
    ShellTaskSet(const ShellTaskSet&) = delete;
    ShellTaskSet& operator=(const ShellTaskSet&) = delete;

    // Runs the task to its end; a failure is logged under the title.
    void start(QCoro::Task<void> task, QString title);
    int running() const;
    // True once no task runs (at once when none does); false when the limit
    // ran out first.
    QCoro::Task<bool> settled(std::chrono::milliseconds limit);

    // The running count, shared with the tasks.
    struct Count;

private:
    std::shared_ptr<Count> count_;
};

} // namespace tovra::pages::account
