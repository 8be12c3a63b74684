#include "views/view_model.h"

#include "common/print.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {

QString failureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"unknown error"_s;
    }
}

// Awaits an action started from a page and hands its failure to report.
QCoro::Task<> reportOutcome(QString what, QCoro::Task<> action,
                            std::function<void(const QString&, const QString&)> report)
{
    std::exception_ptr failure;
    try {
        co_await std::move(action);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        report(what, failureText(failure));
}

} // namespace

ViewModel::ViewModel(StateContainer& state, QObject* parent) : QObject(parent), state_(&state) {}

void ViewModel::act(const QString& what, const std::function<void()>& action)
{
    try {
        action();
    } catch (...) {
        report(what, failureText(std::current_exception()));
    }
}

void ViewModel::act(const QString& what, QCoro::Task<> action)
{
    // The task runs on by itself; the view model may be gone when it ends.
    reportOutcome(what, std::move(action), [self = QPointer<ViewModel>(this)](const QString& w, const QString& error) {
        if (self)
            self->report(w, error);
    });
}

void ViewModel::report(const QString& what, const QString& error)
{
    commonPrint().log(what + u" failed: "_s + error, LogLevel::error);
    Q_EMIT failed(error);
}

} // namespace tovra
