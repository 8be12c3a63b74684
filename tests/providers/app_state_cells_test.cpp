/*
 * Checks the log list, the updating flags kept per key, and the way a printed line takes to the
 * log list. commonPrint() reaches the logs cell through the container registered in globalState(),
 * and only once that state is marked as attached. The updating flags fall back to false when
 * posted events are delivered and nobody listens.
 */
#include "common/print.h"
#include "providers/app_state_cells.h"
#include "providers/global_state.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace tovra;

TEST(LogsCell, KeepsTheNewestLinesAndPublishesEveryAdd)
{
    StateContainer c({CellOverride::value(logsProvider(), FixedList<Log>(1000))});
    QObject owner;
    int told = 0;
    c.listen(logsProvider(), &owner, [&](const FixedList<Log>&) { ++told; });
    // With 1001 lines and a limit of 1000, line "0" is dropped and "1" becomes the first.
    for (int i = 0; i < 1001; ++i)
        c.notifier(logsProvider()).add(Log::app(QString::number(i)));
    const FixedList<Log> lines = c.read(logsProvider());
    EXPECT_EQ(lines.size(), 1000);
    EXPECT_EQ(lines[0].payload, "1");
    EXPECT_EQ(told, 1001);

    // Replaced by a smaller list (as after a profile change), 501 lines keep 500.
    c.set(logsProvider(), FixedList<Log>(500));
    for (int i = 0; i < 501; ++i)
        c.notifier(logsProvider()).add(Log::app(QString::number(i)));
    EXPECT_EQ(c.read(logsProvider()).size(), 500);
    EXPECT_EQ(c.read(logsProvider())[0].payload, "1");

    // Without the start-up override the list is unbounded.
    StateContainer plain;
    EXPECT_EQ(plain.read(logsProvider()).maxLength(), 0);
}

TEST(IsUpdatingCell, OneFlagPerKeyFalseAgainWhenUnwatched)
{
    StateContainer c;
    // Nobody listens yet, so the value lasts only until posted events are delivered.
    c.set(isUpdatingProvider()("profile_1"), true);
    EXPECT_TRUE(c.read(isUpdatingProvider()("profile_1")));
    EXPECT_FALSE(c.read(isUpdatingProvider()("profile_2")));
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(c.read(isUpdatingProvider()("profile_1")));

    QObject watcher;
    c.listen(isUpdatingProvider()("profile_1"), &watcher, [](bool) {});
    c.set(isUpdatingProvider()("profile_1"), true);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(c.read(isUpdatingProvider()("profile_1")));
}

// The attached flag is process-wide and never reset, so this is one test.
TEST(CommonPrint, DropsLinesBeforeAttachAndPrefixesAfter)
{
    StateContainer c({CellOverride::value(logsProvider(), FixedList<Log>(1000))});
    globalState().setContainer(&c);
    // The container is already registered, but the state is not attached. The line is dropped and
    // does not turn up later.
    commonPrint().log("early");
    EXPECT_EQ(c.read(logsProvider()).size(), 0);

    globalState().markAttached();
    commonPrint().log("hello");
    commonPrint().log("careful", LogLevel::warning);
    const FixedList<Log> lines = c.read(logsProvider());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].payload, "[APP] hello");
    EXPECT_EQ(lines[0].logLevel, LogLevel::info);
    EXPECT_EQ(lines[1].payload, "[APP] careful");
    EXPECT_EQ(lines[1].logLevel, LogLevel::warning);
    EXPECT_EQ(lines[1].dateTime.size(), 19);
    // The container is local to this test, so the global pointer is cleared before it is
    // destroyed.
    globalState().setContainer(nullptr);
}
