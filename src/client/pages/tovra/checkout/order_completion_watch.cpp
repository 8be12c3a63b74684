/*
 * Repeats a paid check on a one-shot timer until it succeeds, is no longer wanted or runs out of
 * rounds. Each round arms the timer for the next one only after its own check has finished, so
 * rounds do not overlap and 24 of them take at least 120 s.
 */
#include "pages/tovra/checkout/order_completion_watch.h"

#include "actions/detached_task.h"

using namespace Qt::StringLiterals;

namespace tovra::pages::checkout {

OrderCompletionWatch* OrderCompletionWatch::start(StatusCheck check, StillWanted stillWanted,
                                                  std::unique_ptr<brand::OneShotTimer> timer)
{
    auto* watch = new OrderCompletionWatch(std::move(check), std::move(stillWanted), std::move(timer));
    watch->arm();
    return watch;
}

OrderCompletionWatch::OrderCompletionWatch(StatusCheck check, StillWanted stillWanted,
                                           std::unique_ptr<brand::OneShotTimer> timer)
    : check_(std::move(check)), stillWanted_(std::move(stillWanted)), timer_(std::move(timer))
{}

void OrderCompletionWatch::arm()
{
    timer_->start(roundInterval, [this] { runDetached(round(), u"order completion watch"_s); });
}

QCoro::Task<void> OrderCompletionWatch::round()
{
    ++rounds_;
    // Asked before the check in the same step, so the check may rely on what this callback has
    // just verified.
    if (!stillWanted_ || !stillWanted_()) {
        end();
        co_return;
    }
    bool paid = false;
    try {
        if (check_) {
            auto check = check_();
            paid = co_await std::move(check);
        }
    } catch (...) {
        // A failed check only costs this round.
    }
    if (paid) {
        Q_EMIT completed();
        end();
    } else if (rounds_ >= maxRounds) {
        end();
    } else {
        arm();
    }
}

void OrderCompletionWatch::end()
{
    if (ended_)
        return;
    ended_ = true;
    timer_->stop();
    Q_EMIT ended();
    // Deferred, because end() is called from inside round(), which is still running on this
    // object.
    deleteLater();
}

} // namespace tovra::pages::checkout
