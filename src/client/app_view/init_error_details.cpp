#include "app_view/init_error_details.h"

#include "providers/global_state.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace tovra {

InitErrorDetails::InitErrorDetails(QString error, QString stackTrace, QObject* parent)
    : QObject(parent), error_(std::move(error)), stackTrace_(std::move(stackTrace))
{}

InitErrorDetails* InitErrorDetails::of(std::exception_ptr failure, QObject* parent)
{
    return new InitErrorDetails(errorText(failure), stackOf(failure), parent);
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
