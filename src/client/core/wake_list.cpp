/*
 * Parks each awaiting coroutine as a pointer in waiters_ until a wake, its own timer or the list's
 * destruction calls release(), whose first call settles the result and queues the resumption.
 */
#include "core/wake_list.h"

#include "common/resume_soon.h"

namespace tovra {

void WakeList::Awaiter::await_suspend(std::coroutine_handle<> handle)
{
    handle_ = handle;
    list_->waiters_.push_back(this);
    if (limit_.count() >= 0) {
        timer_ = std::make_unique<QTimer>();
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_.get(), &QTimer::timeout, [this] { release(false); });
        timer_->start(limit_);
    }
}

void WakeList::Awaiter::release(bool woken)
{
    if (released_)
        return;
    released_ = true;
    woken_ = woken;
    if (timer_)
        timer_->stop();
    if (list_)
        list_->waiters_.remove(this);
    resumeSoon(handle_);
}

WakeList::~WakeList()
{
    auto waiters = std::move(waiters_);
    for (auto* waiter : waiters) {
        waiter->list_ = nullptr;
        waiter->release(false);
    }
}

void WakeList::wakeAll()
{
    auto waiters = std::move(waiters_);
    waiters_.clear();
    for (auto* waiter : waiters) {
        // With list_ cleared, release() leaves waiters_ alone; the move above has already taken
        // this waiter out of it.
        waiter->list_ = nullptr;
        waiter->release(true);
    }
}

} // namespace tovra
