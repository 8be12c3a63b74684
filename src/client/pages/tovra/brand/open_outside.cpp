#include "pages/tovra/brand/open_outside.h"

#include "actions/detached_task.h"
#include "views/frame_services.h"

namespace tovra::pages::brand {

namespace {

QCoro::Task<void> open(QString address)
{
    auto opening = frame::runFrame().openUrlReported(address);
    co_await std::move(opening);
}

} // namespace

void openOutside(const QString& address, const QString& title) { runDetached(open(address), title); }

} // namespace tovra::pages::brand
