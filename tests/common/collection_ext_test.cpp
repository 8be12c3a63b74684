/*
 * Checks the list, map, set and iteration helpers on small literal collections. Some helpers
 * change their argument in place (truncate, updateCacheValue, addOrRemove), while copyAndPut
 * returns a new list and leaves its input alone. The separated view reads the list it was given
 * and fails if that list changes during the iteration.
 */
#include "common/collection_ext.h"
#include "common/ordered.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <gtest/gtest.h>

#include <optional>

namespace tovra {
namespace {

QList<int> range(int n)
{
    QList<int> out;
    for (int i = 0; i < n; ++i)
        out.append(i);
    return out;
}

TEST(ListExt, BatchSplitsIntoHundreds)
{
    // 250 entries give parts of 100, 100 and 50, the last holding 200 to 249. An empty list gives
    // no part, and exactly 100 entries give no empty second one.
    auto parts = batch(range(250));
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0].size(), 100);
    EXPECT_EQ(parts[1].size(), 100);
    EXPECT_EQ(parts[2], range(250).mid(200));
    EXPECT_TRUE(batch(QList<int>{}).isEmpty());
    EXPECT_EQ(batch(range(100)).size(), 1);
}

TEST(ListExt, TruncateDropsTheOldest)
{
    auto list = range(5);
    truncate(list, 2);
    EXPECT_EQ(list, (QList<int>{3, 4}));
    // A limit of 0 leaves the list as it is instead of emptying it, as does a limit above the
    // size.
    truncate(list, 0);
    EXPECT_EQ(list.size(), 2);
    truncate(list, 9);
    EXPECT_EQ(list.size(), 2);
}

TEST(ListExt, CopyAndPutReplacesTheFirstMatchOrPutsFirst)
{
    const QList<int> list{1, 2, 3, 2};
    auto isTwo = [](int v) { return v == 2; };
    // Only the 2 at index 1 is replaced; the later one stays. Without a match the value goes to
    // the front.
    EXPECT_EQ(copyAndPut(list, 9, isTwo), (QList<int>{1, 9, 3, 2}));
    EXPECT_EQ(copyAndPut(list, 9, [](int v) { return v == 7; }), (QList<int>{9, 1, 2, 3, 2}));
    EXPECT_EQ(list, (QList<int>{1, 2, 3, 2}));
    EXPECT_EQ(safeLast(list, -1), 2);
    EXPECT_EQ(safeLast(QList<int>{}, -1), -1);
}

TEST(MapExt, UpdateCacheValueProducesOnlyForMissingOrEmptyEntries)
{
    QHash<QString, std::optional<int>> map{{QStringLiteral("a"), 1}, {QStringLiteral("n"), std::nullopt}};
    int produced = 0;
    // The counter makes each produced value distinct: "n", present but without a value, gets 11
    // and "z" gets 12. The second read of "z" returns 12 again, which shows that the value was
    // stored.
    auto producer = [&] { return std::optional<int>(++produced + 10); };
    EXPECT_EQ(updateCacheValue(map, QStringLiteral("a"), producer), 1);
    EXPECT_EQ(updateCacheValue(map, QStringLiteral("n"), producer), 11);
    EXPECT_EQ(updateCacheValue(map, QStringLiteral("z"), producer), 12);
    EXPECT_EQ(updateCacheValue(map, QStringLiteral("z"), producer), 12);
    EXPECT_EQ(produced, 2);
}

TEST(SetExt, AddOrRemoveToggles)
{
    QSet<int> set{1};
    addOrRemove(set, 1);
    addOrRemove(set, 2);
    EXPECT_EQ(set, QSet<int>{2});
    OrderedSet<QString> ordered;
    addOrRemove(ordered, QStringLiteral("x"));
    EXPECT_TRUE(ordered.contains(QStringLiteral("x")));
}

TEST(IterableExt, SeparatedPutsTheSeparatorBetweenEntries)
{
    auto collect = [](const QStringList& in) {
        QStringList out;
        for (const auto& s : separated(in, QStringLiteral(",")))
            out.append(s);
        return out;
    };
    EXPECT_EQ(collect({}), QStringList{});
    EXPECT_EQ(collect({QStringLiteral("a")}), QStringList{QStringLiteral("a")});
    EXPECT_EQ(collect({QStringLiteral("a"), QStringLiteral("b")}),
              (QStringList{QStringLiteral("a"), QStringLiteral(","), QStringLiteral("b")}));
}

TEST(IterableExt, SeparatedFailsWhenTheListChangesWhileRead)
{
    QList<int> list{1, 2, 3};
    auto view = separated(list, 0);
    auto it = view.begin();
    ++it;
    list.append(4);
    // The iterator was valid until the append; the change is noticed on the next read.
    EXPECT_THROW(*it, ConcurrentModificationError);
}

} // namespace
} // namespace tovra
