// The memory card's poll: measured after a drawn frame, the core's figure
// added while it is connected, every two seconds, and stopped with the card.
#include "memory_fakes.h"
#include "support/fake_desktop.h"
#include "views/dashboard/memory_poll.h"
#include "views/dashboard/memory_sources.h"

#include <QCoreApplication>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::test;

namespace {

class MemoryPollTest : public ::testing::Test {
protected:
    std::unique_ptr<MemoryPoll> start() { return std::make_unique<MemoryPoll>(frames, resident, core, state); }
    // Draws a frame and lets the measurement it started finish.
    void frame()
    {
        frames.frame();
        QCoreApplication::processEvents();
    }

    FakeFrameHook frames;
    FixedResident resident;
    FakeCore core;
    MemoryState state;
};

TEST_F(MemoryPollTest, MeasuresOnlyAfterADrawnFrameAndAddsTheCoreWhileConnected)
{
    struct Case {
        bool connected;
        bool fails;
        qint64 coreBytes;
        qint64 shown;
    };
    // A failed or empty core reply leaves the client's own figure.
    const QList<Case> cases = {
        {false, false, 500, 1000}, {true, false, 500, 1500}, {true, true, 500, 1000}, {true, false, 0, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        state.setBytes(0);
        core.connected = c.connected;
        core.fails = c.fails;
        core.bytes = c.coreBytes;
        const int askedBefore = core.asked;
        auto poll = start();
        // Nothing is measured (nor a frame asked for) before a frame is drawn.
        EXPECT_EQ(state.bytes(), 0);
        ASSERT_EQ(frames.pending.size(), 1);
        frame();
        EXPECT_EQ(state.bytes(), c.shown);
        EXPECT_EQ(core.asked - askedBefore, c.connected ? 1 : 0);
        // The next round waits for the timer, then again for a frame.
        EXPECT_TRUE(poll->timerPending());
        EXPECT_TRUE(frames.pending.isEmpty());
    }
}

TEST_F(MemoryPollTest, RepeatsEveryTwoSecondsWhileFramesAreDrawn)
{
    auto poll = start();
    frame();
    EXPECT_EQ(state.bytes(), 1000);
    resident.bytes = 4096;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frames.pending.isEmpty(); }, 20000));
    EXPECT_FALSE(poll->timerPending());
    // Until the interface draws, the figure stands still.
    EXPECT_EQ(state.bytes(), 1000);
    frame();
    EXPECT_EQ(state.bytes(), 4096);
    EXPECT_TRUE(poll->timerPending());
}

TEST_F(MemoryPollTest, DisposalStopsThePollButAMeasurementUnderWayStillStoresItsFigure)
{
    core.connected = true;
    core.held = true;
    auto poll = start();
    frames.frame();
    ASSERT_EQ(core.asked, 1);
    EXPECT_EQ(state.bytes(), 0);
    poll.reset();
    core.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.bytes() == 1500; }, 20000));
    // No next round: no timer, no frame awaited.
    QCoreApplication::processEvents();
    EXPECT_TRUE(frames.pending.isEmpty());

    // Disposed with its timer pending: the timer never fires.
    core.held = false;
    poll = start();
    frame();
    EXPECT_TRUE(poll->timerPending());
    poll.reset();
    QTest::qWait(0);
    EXPECT_TRUE(frames.pending.isEmpty());
}

TEST_F(MemoryPollTest, TheProcessWideStateOnlyTellsOfChanges)
{
    int told = 0;
    QObject::connect(&state, &MemoryState::bytesChanged, [&] { ++told; });
    state.setBytes(5);
    state.setBytes(5);
    state.setBytes(6);
    EXPECT_EQ(told, 2);
    EXPECT_EQ(&memoryStateNotifier(), &memoryStateNotifier());
}

} // namespace
