#pragma once
// Runs asynchronous operations one at a time, in the order they asked for a
// turn: `auto turn = co_await turns.take();` holds the turn until `turn` goes.
// For the UI thread only.
#include "common/resume_soon.h"

#include <coroutine>
#include <deque>

namespace tovra {

class SerialTurns {
public:
    class Turn {
    public:
        explicit Turn(SerialTurns* owner) : owner_(owner) {}
        Turn(Turn&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
        Turn& operator=(Turn&&) = delete;
        ~Turn()
        {
            if (owner_)
                owner_->release();
        }

    private:
        SerialTurns* owner_;
    };

    struct Awaiter {
        SerialTurns* owner;
        bool await_ready()
        {
            if (owner->busy_)
                return false;
            owner->busy_ = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> h) { owner->waiting_.push_back(h); }
        Turn await_resume() { return Turn(owner); }
    };

    Awaiter take() { return Awaiter{this}; }

private:
    // The turn passes straight to the next waiter, which resumes once the
    // releasing code has finished its step.
    void release()
    {
        if (waiting_.empty()) {
            busy_ = false;
            return;
        }
        auto next = waiting_.front();
        waiting_.pop_front();
        resumeSoon(next);
    }

    bool busy_ = false;
    std::deque<std::coroutine_handle<>> waiting_;
};

} // namespace tovra
