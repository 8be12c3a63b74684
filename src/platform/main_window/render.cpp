/*
 * Turns requests to pause or draw into calls on the frame filter, with the wait before a pause
 * kept in the shared throttler.
 */
#include "platform/main_window/render.h"

#include "common/print.h"
#include "common/throttler.h"

using namespace Qt::StringLiterals;

namespace tovra::platform {

Render::Render(QWindow* window, std::chrono::milliseconds delay, QObject* parent)
    : QObject(parent), filter_(window), delay_(delay)
{}

bool Render::isPausePending() const { return throttler().isPending(FunctionTag::renderPause); }

void Render::pause()
{
    // The throttler outlives this object: the pending work checks it still lives.
    QPointer<Render> self(this);
    throttler().call(
        FunctionTag::renderPause,
        [self] {
            if (self)
                self->pauseNow();
        },
        delay_);
}

void Render::pauseNow()
{
    if (filter_.isPaused())
        return;
    filter_.pause();
    commonPrint().log(u"pause"_s);
}

void Render::resume()
{
    // Cancelled before the paused check, since a pause still waiting would otherwise stop the
    // drawing later.
    throttler().cancel(FunctionTag::renderPause);
    if (!filter_.isPaused())
        return;
    filter_.resume();
    commonPrint().log(u"resume"_s);
}

void Render::active()
{
    resume();
    // resume() has just cleared any waiting pause, so this one gets the full delay.
    pause();
}

} // namespace tovra::platform
