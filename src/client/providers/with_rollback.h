#pragma once
// The write half of a database-backed cell: the cell has already shown the
// change; this runs the write and, when it fails, logs the error, lets the
// cell reload what the database holds and raises the error again.
//
// A failed write reloads rather than putting back a copy taken before the
// write: other changes may have been made to the cell meanwhile, and a copy
// would drop them (and a later setAll would delete their rows).

#include "common/print.h"
#include "database/query_database.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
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
// Nor is a list read before the commit of the last write to end: a write's
// future may have finished before this thread awaited it, and then it ends
// while a read older than its commit is still on its way here. Each read
// carries the database's commit count at which it ran; the commit of a write
// is told to the table's watched query before the write's end reaches this
// thread, so the read that shows the write runs after it and is shown.
class WritesInFlight {
public:
    // How long an owed reload waits after a failed read before it reads again:
    // twice as long after each failure, at most the last.
    static constexpr std::chrono::milliseconds firstRetry{100};
    static constexpr std::chrono::milliseconds lastRetry{10000};
    static constexpr const char* retryTimerName = "owedReloadRetry";

    // Whether a list read at that commit count may be shown now.
    bool shows(quint64 readAt) const { return count_ == 0 && readAt >= lastEnded_; }

    // Runs the write, counted until it has ended. A refused write is logged,
    // owes the cell a reload and raises its error again once the reload is
    // done or left to a write still in flight. The reload reads `stored` and
    // hands the list to `apply` when no write started while it read; else the
    // last write to end reads again. A reload whose read fails reads again
    // after a pause, until one succeeds. `alive` is the cell's context:
    // nothing of the cell is touched once it is gone. Nobody needs to wait for
    // the task.
    template <class T, class Write, class Apply>
    QCoro::Task<void> withRollback(QObject* alive, QString what, Write write, Selectable<T> stored, Apply apply)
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
            lastEnded_ = std::max(lastEnded_, stored.lastCommit());
            reloadOwed_ = reloadOwed_ || failure;
            auto reloading = reloadWhenSettled(guard, std::move(what), std::move(stored), std::move(apply));
            co_await reloading;
        }
        if (failure)
            std::rethrow_exception(failure);
    }

private:
    template <class T, class Apply>
    QCoro::Task<void> reloadWhenSettled(QPointer<QObject> guard, QString what, Selectable<T> stored, Apply apply)
    {
        while (reloadOwed_ && count_ == 0) {
            reloadOwed_ = false;
            const quint64 startedBefore = started_;
            std::exception_ptr failure;
            try {
                auto reading = stored.get();
                auto list = co_await reading;
                if (!guard)
                    co_return;
                if (started_ == startedBefore) {
                    apply(std::move(list));
                    retryDelay_ = firstRetry;
                } else {
                    reloadOwed_ = true; // read before a later write: not shown
                }
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                // A refused write committed nothing, so no watched read comes
                // after it: the cell reads again on its own.
                commonPrint().log(what + u": reload failed: "_s + describeError(failure), LogLevel::error);
                if (guard) {
                    reloadOwed_ = true;
                    retryLater(guard, std::move(what), std::move(stored), std::move(apply));
                }
                co_return;
            }
        }
    }

    // One pending retry at a time; a write that starts meanwhile reloads when
    // it ends, and the retry then finds nothing owed. The retry's timer is a
    // child of the cell's context named retryTimerName, so the pause it
    // waits can be read off it.
    template <class T, class Apply>
    void retryLater(QPointer<QObject> guard, QString what, Selectable<T> stored, Apply apply)
    {
        if (retryPending_)
            return;
        retryPending_ = true;
        const std::chrono::milliseconds delay = retryDelay_;
        retryDelay_ = std::min(retryDelay_ * 2, lastRetry);
        auto* timer = new QTimer(guard.data());
        timer->setObjectName(retryTimerName);
        timer->setSingleShot(true);
        timer->setInterval(delay);
        QObject::connect(timer, &QTimer::timeout, guard.data(), [this, timer, guard, what, stored, apply] {
            timer->stop();
            timer->deleteLater();
            retryPending_ = false;
            // Runs on by itself; it catches what its read throws.
            auto reloading = reloadWhenSettled(guard, what, stored, apply);
        });
        timer->start();
    }

    int count_ = 0;
    quint64 started_ = 0;
    // The commit count that the lists shown must have been read at or after.
    quint64 lastEnded_ = 0;
    bool reloadOwed_ = false;
    bool retryPending_ = false;
    std::chrono::milliseconds retryDelay_ = firstRetry;
};

} // namespace tovra
