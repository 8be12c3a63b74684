#include "pages/tovra/brand/open_outside.h"

#include "actions/detached_task.h"
#include "views/frame_services.h"

namespace tovra::pages::brand {

namespace {

QCoro::Task<void> open(PageFrame* frame, QString address)
{
    auto opening = frame->openUrlReported(address);
    co_await std::move(opening);
}

} // namespace

void openOutside(PageFrame& frame, const QString& address, const QString& title)
{
    runDetached(open(&frame, address), title);
}

} // namespace tovra::pages::brand
