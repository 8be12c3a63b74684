/*
 * Opens an address in a detached coroutine, chosen by who words a failure: open() leaves the
 * report to the frame, while openOrSay() catches the exception, logs it and shows the caller's
 * text.
 */
#include "pages/tovra/brand/open_outside.h"

#include "actions/detached_task.h"
#include "common/print.h"
#include "views/frame_services.h"

using namespace Qt::StringLiterals;

namespace tovra::pages::brand {

namespace {

// The address is taken by value because the coroutine can outlive the caller's string.
QCoro::Task<void> open(PageFrame* frame, QString address)
{
    auto opening = frame->openUrlReported(address);
    co_await std::move(opening);
}

QCoro::Task<void> openOrSay(PageFrame* frame, QString address, QString title, QString failedText)
{
    try {
        auto opening = frame->openUrl(address);
        co_await std::move(opening);
        co_return;
    } catch (...) {
        commonPrint().log(title + u" ===> "_s + errorText(std::current_exception()), LogLevel::warning);
    }
    // Placed after the handler because C++ does not allow co_await inside a catch block.
    auto saying = frame->showMessage(failedText, {});
    co_await std::move(saying);
}

} // namespace

void openOutside(PageFrame& frame, const QString& address, const QString& title, const QString& failedText)
{
    if (failedText.isEmpty())
        runDetached(open(&frame, address), title);
    else
        runDetached(openOrSay(&frame, address, title, failedText), title);
}

} // namespace tovra::pages::brand
