/*
 * Tests a bounded list and the code that works with time: Debouncer and Throttler, which keep
 * their jobs apart by tag, then retry, withTimeout and safeCompleter. Timers need an event loop,
 * so the tests spin one through QTest::qWait, qWaitFor or test::runTask. Waits for an event allow
 * 20 seconds but end once it happens, so a slow machine delays a test instead of failing it. Many
 * jobs capture locals by reference, so they must have run or been dropped before their test ends.
 */
#include "common/debouncer.h"
#include "common/fixed_list.h"
#include "common/future_ext.h"
#include "common/retry.h"
#include "common/throttler.h"

#include <QCoro/QCoroTimer>
#include "support/run_task.h"
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace std::chrono_literals;

namespace tovra {
namespace {

TEST(FixedList, KeepsOnlyTheNewestEntries)
{
    // Adding 4 to a full list pushes out the oldest entry, 1, so index 0 is then 2.
    FixedList<int> three(3);
    for (int i = 1; i <= 4; ++i)
        three.add(i);
    EXPECT_EQ(three.list(), (QList<int>{2, 3, 4}));
    EXPECT_EQ(three[0], 2);

    // A bound of 0 means no limit.
    FixedList<int> unbounded(0);
    for (int i = 0; i < 5000; ++i)
        unbounded.add(i);
    EXPECT_EQ(unbounded.size(), 5000);

    // An initial list that is too long is cut from the front as well.
    EXPECT_EQ(FixedList<int>(2, {1, 2, 3}).list(), (QList<int>{2, 3}));
}

TEST(FixedList, CopyWithIsANewListWithTheSameBound)
{
    FixedList<int> a(2, {1, 2});
    auto b = a.copyWith();
    // The copy has the same bound of 2, so 3 pushes out its 1, while the source list stays as it
    // was.
    b.add(3);
    EXPECT_EQ(a.list(), (QList<int>{1, 2}));
    EXPECT_EQ(b.list(), (QList<int>{2, 3}));
    EXPECT_FALSE(a == b); // identity, not content
    EXPECT_FALSE(a == a.copyWith());
    EXPECT_TRUE(a == a);
    // Clearing removes the entries but keeps the bound.
    b.clear();
    EXPECT_EQ(b.size(), 0);
    EXPECT_EQ(b.maxLength(), 2);
}

TEST(Debouncer, RunsOnceAfterTheLastCallWithItsArguments)
{
    Debouncer d;
    QList<int> runs;
    QElapsedTimer sinceLast;
    qint64 firedAfter = -1;
    for (int i = 1; i <= 5; ++i) {
        // Each call passes a new closure holding its own i, so the recorded number tells which
        // call's job ran: only 5, the last.
        d.call(
            FunctionTag::updateGroups,
            [&, i] {
                runs.append(i);
                firedAfter = sinceLast.elapsed();
            },
            100ms);
        sinceLast.start();
        QTest::qWait(5); // well inside the window: each call restarts it
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !runs.isEmpty(); }, 20000));
    EXPECT_EQ(runs, QList<int>{5});
    // 5% off 100 ms would be 95; the bound of 90 also covers sinceLast starting slightly after the
    // timer.
    EXPECT_GE(firedAfter, 90); // timers may fire up to 5% early
    EXPECT_FALSE(d.isPending(FunctionTag::updateGroups));
    // Earlier calls were due before the last one, so a timer of theirs left alive would have added
    // to runs by now.
    QTest::qWait(60);
    EXPECT_EQ(runs, QList<int>{5});
}

TEST(Debouncer, TagsDoNotAffectEachOther)
{
    Debouncer d;
    QList<FunctionTag> runs;
    d.call(
        FunctionTag::applyProfile, [&] { runs.append(FunctionTag::applyProfile); }, 20ms);
    d.call(
        FunctionTag::updateConfig, [&] { runs.append(FunctionTag::updateConfig); }, 30ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs.size() == 2; }, 20000));
    EXPECT_EQ(runs, (QList<FunctionTag>{FunctionTag::applyProfile, FunctionTag::updateConfig}));
}

TEST(Debouncer, AFailingJobDoesNotStopLaterOnes)
{
    Debouncer d;
    int runs = 0;
    d.call(
        FunctionTag::checkIp, [] { throw std::runtime_error("boom"); }, 1ms);
    // The throwing job leaves no trace of its own, so the test watches the tag: it must be free
    // again although the job threw.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.isPending(FunctionTag::checkIp); }, 20000));
    d.call(
        FunctionTag::checkIp, [&] { ++runs; }, 1ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs == 1; }, 20000));
}

TEST(Debouncer, FlushRunsThePendingJobNowAndOnlyOnce)
{
    Debouncer d;
    int runs = 0;
    EXPECT_FALSE(d.flush(FunctionTag::savePreferences)) << "nothing pending";
    d.call(
        FunctionTag::savePreferences, [&] { ++runs; }, 20ms);
    d.call(
        FunctionTag::updateConfig, [&] { runs += 10; }, 20ms);
    EXPECT_TRUE(d.flush(FunctionTag::savePreferences));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(d.isPending(FunctionTag::savePreferences));
    // Both jobs were set for 20 ms, the flushed one first, so once updateConfig is done a second
    // run would have shown: 1 + 10 is 11, where a repeat would give 12.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.isPending(FunctionTag::updateConfig); }, 20000));
    EXPECT_EQ(runs, 11) << "the flushed job does not run again at its time; other tags keep theirs";
}

TEST(Throttler, FireRunsAtOnceAndDropsCallsInsideTheWindow)
{
    Throttler t;
    int runs = 0;
    // The result tells whether the call was dropped: false when it opens a window, true while one
    // is open.
    EXPECT_FALSE(t.call(
        FunctionTag::renderPause, [&] { ++runs; }, 40ms, true));
    EXPECT_EQ(runs, 1);
    // Adding 100 instead of 1 makes a wrongly run call stand out in the count.
    EXPECT_TRUE(t.call(
        FunctionTag::renderPause, [&] { runs += 100; }, 40ms, true));
    EXPECT_EQ(runs, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !t.isPending(FunctionTag::renderPause); }, 20000));
    EXPECT_EQ(runs, 1); // the window's end runs nothing
    EXPECT_FALSE(t.call(
        FunctionTag::renderPause, [&] { ++runs; }, 40ms, true));
    EXPECT_EQ(runs, 2);
}

TEST(Throttler, WithoutFireRunsTheFirstCallAtTheEndOfTheWindow)
{
    Throttler t;
    QList<int> runs;
    // The first job is kept and later ones are dropped, the reverse of Debouncer, which keeps the
    // last.
    EXPECT_FALSE(t.call(
        FunctionTag::suspend, [&] { runs.append(1); }, 30ms));
    EXPECT_TRUE(t.call(
        FunctionTag::suspend, [&] { runs.append(2); }, 30ms));
    EXPECT_TRUE(runs.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !runs.isEmpty(); }, 20000));
    EXPECT_EQ(runs, QList<int>{1});
    EXPECT_FALSE(t.isPending(FunctionTag::suspend));
}

TEST(Throttler, CancelDropsThePendingWorkAndReopensTheTag)
{
    Throttler t;
    QList<int> runs;
    t.call(
        FunctionTag::renderPause, [&] { runs.append(1); }, 20ms);
    t.cancel();
    EXPECT_FALSE(t.isPending(FunctionTag::renderPause));
    // False shows that cancel() closed the window: this call is accepted at once, not dropped.
    EXPECT_FALSE(t.call(
        FunctionTag::renderPause, [&] { runs.append(2); }, 20ms));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !runs.isEmpty(); }, 20000));
    // Twice the delay of the cancelled job, so it would have shown up in runs if it were still
    // alive.
    QTest::qWait(40);
    EXPECT_EQ(runs, QList<int>{2});
}

TEST(Throttler, EachThreadHasItsOwnInstance)
{
    Throttler* mine = &throttler();
    Throttler* other = nullptr;
    Debouncer* otherDebouncer = nullptr;
    // join() makes both pointers set before they are read. Afterwards they are only compared,
    // never followed, as the thread they came from has ended.
    std::thread([&] {
        other = &throttler();
        otherDebouncer = &debouncer();
    }).join();
    EXPECT_NE(mine, other);
    EXPECT_NE(&debouncer(), otherDebouncer);
    EXPECT_EQ(mine, &throttler());
}

QCoro::Task<int> later(int value, std::chrono::milliseconds delay)
{
    co_await QCoro::sleepFor(delay);
    co_return value;
}

// Throws only after the delay, so the failure comes out of a suspended task and not from the call
// itself.
QCoro::Task<int> failingLater(std::chrono::milliseconds delay)
{
    co_await QCoro::sleepFor(delay);
    throw std::runtime_error("gone");
}

TEST(Retry, RetriesWhileTheConditionHoldsUpToMaxAttempts)
{
    struct Case {
        int maxAttempts;
        int satisfiedAt; // the run whose result ends the retries
        int expectedRuns;
    };
    // The condition being true means try again. In {3, 99, 3} it stays true, so the result of the
    // third and last run is returned; in {5, 2, 2} the second run yields 2, which is not below 2,
    // and ends the retries early.
    for (auto c : {Case{3, 99, 3}, Case{5, 2, 2}, Case{1, 99, 1}, Case{4, 1, 1}}) {
        int runs = 0;
        auto task = [&]() -> QCoro::Task<int> { co_return ++runs; };
        int result = test::runTask(retry([&](int r) { return r < c.satisfiedAt; }, task, c.maxAttempts, 1ms));
        EXPECT_EQ(runs, c.expectedRuns) << c.maxAttempts;
        EXPECT_EQ(result, c.expectedRuns);
    }
}

TEST(Retry, FewerThanOneAttemptFailsWithoutRunning)
{
    int runs = 0;
    auto task = [&]() -> QCoro::Task<int> { co_return ++runs; };
    try {
        // Zero attempts throws even though the condition would ask for another run; there is no
        // result to return.
        test::runTask(retry([](int) { return true; }, task, 0));
        FAIL() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "retry error");
    }
    EXPECT_EQ(runs, 0);
}

TEST(WithTimeout, YieldsAnEarlyResultAndStillRunsOnLastAfterTheLimit)
{
    QElapsedTimer clock;
    clock.start();
    qint64 lastAt = -1;
    int result = test::runTask(withTimeout<int>(
        later(7, 20ms), 60ms, [] { return -1; }, [&] { lastAt = clock.elapsed(); }));
    EXPECT_EQ(result, 7);
    // The result came at about 20 ms, but the last callback is due only 300 ms after the 60 ms
    // limit, so it must still be unset.
    EXPECT_EQ(lastAt, -1);
    // The callback writes to lastAt and reads clock, so the test must stay until it has run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastAt >= 0; }, 20000));
    EXPECT_GE(lastAt, 340); // 360 ms, less the 5% a timer may fire early
}

TEST(WithTimeout, ALateResultGivesWayToOnTimeout)
{
    int result = test::runTask(withTimeout<int>(later(7, 200ms), 20ms, [] { return -1; }));
    EXPECT_EQ(result, -1);
    // The late result arrives into nothing.
    QTest::qWait(220);
}

TEST(WithTimeout, AFailureWithinTheLimitReachesTheCaller)
{
    EXPECT_THROW(test::runTask(withTimeout<int>(failingLater(5ms), 200ms, [] { return -1; })), std::runtime_error);
    // A failure after the limit is swallowed.
    EXPECT_EQ(test::runTask(withTimeout<int>(failingLater(60ms), 5ms, [] { return -2; })), -2);
    // Outlasts the 60 ms failure, so that it arrives while the test is still running.
    QTest::qWait(80);
}

TEST(WithTimeout, AReadyResultNeedsNoEventLoop)
{
    auto ready = []() -> QCoro::Task<int> { co_return 3; };
    auto task = withTimeout<int>(ready(), 10ms, [] { return -1; });
    // A task that finished without suspending gives its value during the call, before a timer
    // could fire.
    EXPECT_TRUE(task.isReady());
    EXPECT_EQ(test::runTask(std::move(task)), 3);
}

TEST(SafeCompleter, CompletesOnlyOnce)
{
    QPromise<int> promise;
    promise.start();
    safeCompleter(promise, 1);
    // The second completion neither replaces the first value nor adds one: results() holds just 1.
    safeCompleter(promise, 2);
    EXPECT_TRUE(promise.future().isFinished());
    EXPECT_EQ(promise.future().results(), QList<int>{1});

    QPromise<void> done;
    done.start();
    // The void form takes no value, and repeating it must be harmless too.
    safeCompleter(done);
    safeCompleter(done);
    EXPECT_TRUE(done.future().isFinished());
}

} // namespace
} // namespace tovra
