// Waiting for an asynchronously loaded cell to settle.
#include "actions/settled_cell.h"

#include "support/run_task.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tovra;
using namespace std::chrono_literals;

namespace {

// A source whose deliveries the test makes.
struct Source {
    // The slots are shared pointers because watch() is const and copies of the Source share them,
    // so the test reaches the callbacks of whichever build watched last.
    std::shared_ptr<std::function<void(const int&)>> onData = std::make_shared<std::function<void(const int&)>>();
    std::shared_ptr<std::function<void(std::exception_ptr)>> onError =
        std::make_shared<std::function<void(std::exception_ptr)>>();
    void watch(QObject*, std::function<void(const int&)> data, std::function<void(std::exception_ptr)> error) const
    {
        *onData = std::move(data);
        *onError = std::move(error);
    }
};

using Number = AsyncNotifierMixin<int>;

class SettledCellTest : public ::testing::Test {
protected:
    Source source;
    CellDef<Number> number{"number", CellLifetime::kept,
                           [this](CellRef& ref) { return watchSource<int>(ref, source); }};
    StateContainer cells;
};

} // namespace

TEST_F(SettledCellTest, ACellLoadingAgainWhenTheWaiterResumesIsWaitedForWithinTheLimit)
{
    // Reading builds the cell and so fills the callback slots; an empty std::function would throw
    // when called.
    ASSERT_EQ(cells.read(number).state, AsyncState::loading);
    // Settles, and is built again before the waiter's turn; the rebuild then
    // delivers the same number, which tells no listener.
    QTimer::singleShot(20ms, [&] {
        (*source.onData)(7);
        cells.invalidate(number);
        // The slot is looked up when the timer fires, so the number goes to the callback stored
        // last.
        QTimer::singleShot(50ms, [&] { (*source.onData)(7); });
    });
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(test::runTask(settledCell<int>(cells, number, 20s)), 7);
    // The last delivery comes at about 70 ms and the limit is 20 s, so a short time shows that the
    // waiter did not sit out the limit.
    EXPECT_LT(took.elapsed(), 5000);
}

TEST_F(SettledCellTest, SettledErrorsAndTimeOuts)
{
    ASSERT_EQ(cells.read(number).state, AsyncState::loading); // built: its source is watched
    (*source.onData)(3);
    EXPECT_EQ(test::runTask(settledCell<int>(cells, number, 0ms)), 3) << "settled: no wait";

    QTimer::singleShot(20ms, [&] { (*source.onError)(std::make_exception_ptr(std::runtime_error("broke"))); });
    cells.invalidate(number);
    EXPECT_THROW(test::runTask(settledCell<int>(cells, number, 20s)), std::runtime_error);

    // Nothing is delivered after this rebuild, so the cell stays loading until the 250 ms limit
    // ends the wait.
    cells.invalidate(number);
    QElapsedTimer took;
    took.start();
    try {
        test::runTask(settledCell<int>(cells, number, 250ms, "slow"));
        ADD_FAILURE() << "no time-out";
    } catch (const SettledCellTimeout& e) {
        EXPECT_STREQ(e.what(), "slow");
    }
    // The 10 ms below the limit leave room for timer rounding.
    EXPECT_GE(took.elapsed(), 240);
}
