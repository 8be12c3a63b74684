#pragma once

#include <QTimer>

#include <chrono>
#include <coroutine>
#include <list>
#include <memory>

namespace tovra {

// Coroutines waiting for something to happen, each under its own time limit.
// `co_await list.wait(limit)` gives true when wakeAll() released it and false
// when its limit ran out (or the list went away). Waiters are resumed through
// resumeSoon(), never from inside wakeAll(), so the code that wakes them
// finishes its step first.
class WakeList {
public:
    class Awaiter {
    public:
        Awaiter(WakeList* list, std::chrono::milliseconds limit) : list_(list), limit_(limit) {}
        Awaiter(Awaiter&&) = default; // only before it is awaited
        Awaiter& operator=(Awaiter&&) = delete;

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle);
        bool await_resume() const noexcept { return woken_; }

    private:
        friend class WakeList;
        void release(bool woken);

        WakeList* list_;
        std::chrono::milliseconds limit_;
        std::coroutine_handle<> handle_;
        std::unique_ptr<QTimer> timer_;
        bool woken_ = false;
        bool released_ = false;
    };

    WakeList() = default;
    ~WakeList();
    WakeList(const WakeList&) = delete;
    WakeList& operator=(const WakeList&) = delete;

    // A negative limit waits without one.
    Awaiter wait(std::chrono::milliseconds limit) { return Awaiter(this, limit); }
    void wakeAll();
    bool empty() const { return waiters_.empty(); }

private:
    std::list<Awaiter*> waiters_;
};

} // namespace tovra
