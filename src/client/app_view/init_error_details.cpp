/*
 * Turns a caught exception into fixed texts and a retry flag for the error screen; the actions
 * work on those stored values and never touch the exception again.
 */
#include "app_view/init_error_details.h"

#include "database/write_refusal.h"
#include "providers/global_state.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace tovra {

InitErrorDetails::InitErrorDetails(QString error, QString stackTrace, QObject* parent, bool canRetry)
    : QObject(parent), error_(std::move(error)), stackTrace_(std::move(stackTrace)), canRetry_(canRetry)
{}

InitErrorDetails* InitErrorDetails::of(std::exception_ptr failure, QObject* parent)
{
    // Only a write refusal of kind busy enables retrying; other failures leave canRetry_ false.
    return new InitErrorDetails(errorText(failure), stackOf(failure), parent,
                                writeRefusalOf(failure) == WriteRefusal::busy);
}

void InitErrorDetails::retry()
{
    // QML can invoke this whatever canRetry says, so the flag is checked here too.
    if (canRetry_)
        Q_EMIT retryRequested();
}

QString InitErrorDetails::report() const
{
    return u"=== ERROR ===\n"_s + error_ + u"\n\n=== STACK TRACE ===\n"_s + stackTrace_;
}

void InitErrorDetails::copyDetails() const
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(report());
}

} // namespace tovra
