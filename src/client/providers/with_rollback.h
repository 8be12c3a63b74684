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

// write and reload are callables giving a task. Nobody needs to wait for the
// result; a failure of the reload is logged and leaves the cell as it is.
template <class Write, class Reload>
QCoro::Task<void> withRollback(QString what, Write write, Reload reload)
{
    std::exception_ptr failure;
    try {
        auto pendingWrite = write();
        co_await pendingWrite;
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    commonPrint().log(what + u" failed: "_s + describeError(failure), LogLevel::error);
    std::exception_ptr reloadFailure;
    try {
        auto pendingReload = reload();
        co_await pendingReload;
    } catch (...) {
        reloadFailure = std::current_exception();
    }
    if (reloadFailure)
        commonPrint().log(what + u": reload failed: "_s + describeError(reloadFailure), LogLevel::error);
    std::rethrow_exception(failure);
}

} // namespace tovra
