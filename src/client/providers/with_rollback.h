#pragma once
// The write half of a database-backed cell: the cell has already shown the
// change; this runs the write and, when it fails, logs the error, lets the
// cell reload what the database holds and raises the error again.
//
// A failed write reloads rather than putting back a copy taken before the
// write: other changes may have been made to the cell meanwhile, and a copy
// would drop them (and a later setAll would delete their rows).

#include "common/print.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <exception>
#include <stdexcept>

namespace tovra {

using namespace Qt::StringLiterals;

inline QString describeError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"unknown error"_s;
    }
}

// The writes of a cell that shows a change first and writes it second. While
// any is in flight, a list read from the table may have been read before it
// and would bring back what it replaced (and a flow that reads the cell then,
// and puts what it read, would store that again): such lists are not shown,
// whether the table's watched query delivers them or a refused write's reload.
// The read that follows the last write's end is: the commit of a write is told
// to the table's watched query before the write's end reaches this thread, so
// the read that shows the write is started while it still counts, and
// delivered after it has ended.
class WritesInFlight {
public:
    bool any() const { return count_ > 0; }

    // Runs the write, counted until it has ended. A refused write is logged,
    // owes the cell a reload and raises its error again once the reload is
    // done or left to a write still in flight. The reload reads with `read`
    // (a callable giving a task of the stored list) and hands the list to
    // `apply` when no write started while it read; else the last write to end
    // reads again. `alive` is the cell's context: nothing of the cell is
    // touched once it is gone. Nobody needs to wait for the task.
    template <class Write, class Read, class Apply>
    QCoro::Task<void> withRollback(QObject* alive, QString what, Write write, Read read, Apply apply)
    {
        const QPointer<QObject> guard(alive);
        ++count_;
        ++started_;
        std::exception_ptr failure;
        try {
            auto writing = write();
            co_await writing;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            commonPrint().log(what + u" failed: "_s + describeError(failure), LogLevel::error);
        if (guard) {
            --count_;
            reloadOwed_ = reloadOwed_ || failure;
            auto reloading = reloadWhenSettled(guard, std::move(what), std::move(read), std::move(apply));
            co_await reloading;
        }
        if (failure)
            std::rethrow_exception(failure);
    }

private:
    template <class Read, class Apply>
    QCoro::Task<void> reloadWhenSettled(QPointer<QObject> guard, QString what, Read read, Apply apply)
    {
        while (reloadOwed_ && count_ == 0) {
            reloadOwed_ = false;
            const quint64 startedBefore = started_;
            std::exception_ptr failure;
            try {
                auto reading = read();
                auto stored = co_await reading;
                if (!guard)
                    co_return;
                if (started_ == startedBefore)
                    apply(std::move(stored));
                else
                    reloadOwed_ = true; // read before a later write: not shown
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                // The cell stays as it is; the next write's end reads again.
                commonPrint().log(what + u": reload failed: "_s + describeError(failure), LogLevel::error);
                if (guard)
                    reloadOwed_ = true;
                co_return;
            }
        }
    }

    int count_ = 0;
    quint64 started_ = 0;
    bool reloadOwed_ = false;
};

} // namespace tovra
