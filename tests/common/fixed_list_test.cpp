/*
 * Checks a list that keeps at most a set number of entries by dropping the oldest. Copies may
 * share storage, so the tests append to several of them in turn and check that none sees another's
 * entries.
 */
#include "common/fixed_list.h"

#include <gtest/gtest.h>

using namespace tovra;

namespace {

QList<int> range(int from, int to)
{
    QList<int> out;
    for (int i = from; i < to; ++i)
        out.append(i);
    return out;
}

} // namespace

TEST(FixedListTest, KeepsTheNewestEntriesAndEveryChangeIsANewList)
{
    // Of 0 to 4, a limit of 3 keeps 2, 3 and 4.
    FixedList<int> list(3, range(0, 5));
    EXPECT_EQ(list.list(), range(2, 5));
    const FixedList<int> copy = list;
    EXPECT_EQ(copy, list);
    FixedList<int> next = list.copyWith();
    // Equal entries are not enough for equality: a plain copy equals its source, but the result of
    // copyWith does not.
    EXPECT_FALSE(next == list);
    next.add(5);
    EXPECT_EQ(next.list(), range(3, 6));
    EXPECT_EQ(next[0], 3);
    next.clear();
    EXPECT_EQ(next.size(), 0);
    EXPECT_EQ(next.maxLength(), 3);
    // A maximum length of 0 means no limit.
    FixedList<int> unbounded(0, range(0, 5));
    unbounded.add(5);
    EXPECT_EQ(unbounded.list(), range(0, 6));
}

TEST(FixedListTest, AppendsToOneListNeverShowInAnother)
{
    // Lists sharing one store, appended to in every order, across the moves
    // to a fresh store: each must hold exactly what was added to it.
    FixedList<int> base(20);
    QList<int> expected;
    for (int i = 0; i < 100; ++i) {
        base.add(i);
        expected.append(i);
    }
    const FixedList<int> older = base; // a listener's previous value
    const QList<int> olderEntries = older.list();
    FixedList<int> a = base;
    FixedList<int> b = base;
    // A reference into the older list must stay valid and unchanged while its copies grow and drop
    // entries.
    const int& held = older[0];
    for (int i = 0; i < 300; ++i) {
        a.add(1000 + i);
        if (i % 3 == 0)
            b.add(5000 + i);
    }
    EXPECT_EQ(older.list(), olderEntries);
    EXPECT_EQ(held, olderEntries[0]);
    QList<int> wantA = range(1280, 1300);
    EXPECT_EQ(a.list(), wantA);
    QList<int> wantB;
    for (int i = 0; i < 300; i += 3)
        wantB.append(5000 + i);
    // b received 5000, 5003 and so on to 5297, 100 values in all; the last 20 start at 5240.
    EXPECT_EQ(b.list(), wantB.mid(wantB.size() - 20));
    EXPECT_EQ(a.size(), 20);
}
