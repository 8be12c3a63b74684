// The watch over an order after its payment dialog closed: how many rounds,
// what ends it, and that it cleans up after itself; the 5 s between rounds
// is a timer the test fires.
#include "pages/tovra/checkout/order_completion_watch.h"

#include "gateway/gateway_exception.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <deque>

using namespace tovra;
using namespace tovra::pages::brand;
using namespace tovra::pages::checkout;
using namespace Qt::StringLiterals;

namespace {

// Replaces the watch's timer with a stored callback, so that a test can run two minutes of waiting
// in an instant. begin() starts a watch whose question takes its answers from a queue, nextRound()
// fires the stored wait, and gone() lets the deferred deletion happen. The timer belongs to the
// watch, so it writes its callback and delay through pointers into the fixture, where the test can
// still read them after the watch has ended.
struct HandTimer final : OneShotTimer {
    std::function<void()>* slot;
    std::chrono::milliseconds* delay;
    void start(std::chrono::milliseconds d, std::function<void()> onTimeout) override
    {
        *slot = std::move(onTimeout);
        *delay = d;
    }
    void stop() override { *slot = nullptr; }
};

enum class Outcome { unpaid, paid, fails };

struct WatchTest : testing::Test {
    std::function<void()> pending;
    std::chrono::milliseconds delay{};
    std::deque<Outcome> outcomes; // an empty queue answers unpaid
    int asked = 0;
    bool wanted = true;
    // The watch owns itself and the test merely observes it; the pointer turns null when the
    // object is deleted.
    QPointer<OrderCompletionWatch> watch;

    void begin()
    {
        auto timer = std::make_unique<HandTimer>();
        timer->slot = &pending;
        timer->delay = &delay;
        watch = OrderCompletionWatch::start(
            [this]() -> QCoro::Task<bool> {
                ++asked;
                const Outcome outcome = outcomes.empty() ? Outcome::unpaid : outcomes.front();
                if (!outcomes.empty())
                    outcomes.pop_front();
                // Thrown inside the coroutine, so the failure reaches the watch when it awaits the
                // task, as a failed request would.
                if (outcome == Outcome::fails)
                    throw GatewayException(u"网络连接失败"_s);
                co_return outcome == Outcome::paid;
            },
            [this] { return wanted; }, std::move(timer));
    }
    // Fires the wait before the next round; false when none is running.
    bool nextRound()
    {
        if (!pending)
            return false;
        // The slot is emptied before the call because the callback may start the next wait and
        // fill it again. Clearing it afterwards would lose that round.
        std::function<void()> fire = std::exchange(pending, nullptr);
        fire();
        return true;
    }
    // The watch deletes itself later; let that happen.
    bool gone()
    {
        // Deferred deletions need an event loop, which the test does not run, so they are
        // delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return watch.isNull();
    }
};

TEST_F(WatchTest, AsksAtMost24TimesFiveSecondsApart)
{
    begin();
    // The spies can be attached after the start because the watch asks nothing until the first
    // wait fires.
    QSignalSpy completed(watch.data(), &OrderCompletionWatch::completed);
    QSignalSpy ended(watch.data(), &OrderCompletionWatch::ended);
    EXPECT_EQ(asked, 0) << "the first round waits first";
    EXPECT_EQ(delay, std::chrono::milliseconds(5000));
    outcomes = {Outcome::fails, Outcome::unpaid, Outcome::fails}; // failures only cost rounds
    int rounds = 0;
    while (nextRound())
        ++rounds;
    // 24 rounds of 5 s make 120 s in all, and failed rounds count towards them.
    EXPECT_EQ(rounds, 24);
    EXPECT_EQ(asked, 24);
    EXPECT_TRUE(completed.isEmpty());
    EXPECT_EQ(ended.size(), 1);
    EXPECT_TRUE(gone());
}

TEST_F(WatchTest, EndsAtTheFirstPaidAnswerOrWhenNoLongerWanted)
{
    struct Case {
        const char* what;
        std::deque<Outcome> outcomes;
        int unwantedFromRound; // 0: always wanted
        int rounds, asked;
        bool completed;
    };
    // Rounds count the waits that fired and asked counts the questions put. They differ by one
    // when the watch is no longer wanted, since that round ends it before it asks.
    const Case cases[] = {
        {"paid in round 3", {Outcome::unpaid, Outcome::fails, Outcome::paid}, 0, 3, 3, true},
        {"paid at once", {Outcome::paid}, 0, 1, 1, true},
        {"signed out before round 2", {}, 2, 2, 1, false},
        {"gone before the first round", {Outcome::paid}, 1, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        asked = 0;
        wanted = true;
        outcomes = c.outcomes;
        begin();
        QSignalSpy completed(watch.data(), &OrderCompletionWatch::completed);
        QSignalSpy ended(watch.data(), &OrderCompletionWatch::ended);
        int rounds = 0;
        do {
            // Set before the wait fires, for the round about to run. With 2 as the limit, round 1
            // sees 1 < 2 and asks, then round 2 sees 2 < 2 fail and ends the watch, which gives 2
            // rounds and 1 question.
            wanted = c.unwantedFromRound == 0 || rounds + 1 < c.unwantedFromRound;
            ++rounds;
        } while (nextRound() && pending);
        EXPECT_EQ(rounds, c.rounds);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(completed.size(), c.completed ? 1 : 0);
        EXPECT_EQ(ended.size(), 1);
        EXPECT_FALSE(pending) << "no round after the end";
        EXPECT_TRUE(gone());
    }
}

} // namespace
