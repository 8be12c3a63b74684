/*
 * Exercises a store of observable state cells through its public calls. A definition says how a
 * cell starts or is computed, while each StateContainer keeps its own values, so the shared
 * definitions below can serve all the tests without carrying values from one to the next. Values
 * go in through set, update and invalidate; they come out through read, or through listeners whose
 * subscriptions end with a QObject owner. Dropping of unwatched cells is checked after the event
 * loop has run, so those tests call drainEvents before they look.
 */
#include "providers/state_container.h"

#include <QCoreApplication>
#include <QList>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace tovra;

namespace {

// The defaulted comparison makes two points with equal coordinates the same value, so setting
// Point{1, 2} over Point{1, 2} tells nobody.
struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

// Like the bounded lists: no value equality, so every new value is a change.
struct Bag {
    QList<int> items;
};

// An unwatched autoDispose cell still answers with its value right after a set; it is gone only
// once this has run. Call it before asserting that a cell was dropped.
void drainEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The static local gives each call the same definition object, and the returned reference stays
// valid for definitions that capture nothing but call this from their builds.
const StateCellDef<int>& counter()
{
    static const StateCellDef<int> def{"counter", CellLifetime::kept, [](CellRef&) { return 0; }};
    return def;
}

// Starts at 100 so that a value taken from here cannot be mistaken for counter's 0.
const StateCellDef<int>& other()
{
    static const StateCellDef<int> def{"other", CellLifetime::kept, [](CellRef&) { return 100; }};
    return def;
}

// The autoDispose one of the three: without a watcher its value is lost and the next read starts
// again at false.
const StateCellDef<bool>& flag()
{
    static const StateCellDef<bool> def{"flag", CellLifetime::autoDispose, [](CellRef&) { return false; }};
    return def;
}

// Collects what a listener saw.
template <class T>
struct Seen {
    QList<std::pair<T, T>> calls;
    // The returned lambda points back at this object, so a Seen must stay in place for as long as
    // its listener can still be called.
    auto fn()
    {
        return [this](const T& previous, const T& next) { calls.append({previous, next}); };
    }
};

} // namespace

TEST(StateCell, PublishesOnlyWhenTheValueChanges)
{
    StateContainer c;
    QObject owner;
    Seen<int> seen;
    c.listen(counter(), &owner, seen.fn());

    c.set(counter(), 0);                          // equal to the start value
    c.update(counter(), [](int v) { return v; }); // equal copy
    EXPECT_TRUE(seen.calls.isEmpty());

    // Goes 0 to 2; the set that follows brings an equal 2 and is silent, which leaves the single
    // pair (0, 2).
    c.update(counter(), [](int v) { return v + 2; });
    c.set(counter(), 2);
    ASSERT_EQ(seen.calls.size(), 1);
    EXPECT_EQ(seen.calls[0], std::make_pair(0, 2));
    EXPECT_EQ(c.read(counter()), 2);
}

TEST(StateCell, RecordsByValueBagsByIdentityNaNAlways)
{
    StateCellDef<Point> point{"point", CellLifetime::kept, [](CellRef&) { return Point{1, 2}; }};
    StateCellDef<Bag> bag{"bag", CellLifetime::kept, [](CellRef&) { return Bag{{1}}; }};
    StateCellDef<double> width{"width", CellLifetime::kept, [](CellRef&) { return 1.0; }};
    StateContainer c;
    QObject owner;
    int points = 0, bags = 0, widths = 0;
    // A listener may take one argument, and then gets the new value without the previous one.
    c.listen(point, &owner, [&](const Point&) { ++points; });
    c.listen(bag, &owner, [&](const Bag&) { ++bags; });
    c.listen(width, &owner, [&](double) { ++widths; });

    c.set(point, Point{1, 2});
    c.set(bag, Bag{{1}});
    c.update(bag, [](Bag b) {
        b.items.append(2);
        return b;
    });
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 1.0 equals the start value and is not counted. NaN is unequal even to itself, so both of the
    // next two sets are.
    c.set(width, 1.0);
    c.set(width, nan);
    c.set(width, nan);

    EXPECT_EQ(points, 0);
    EXPECT_EQ(bags, 2);   // same content, new value: still a change
    EXPECT_EQ(widths, 2); // 1 -> NaN and NaN -> NaN
    EXPECT_TRUE(std::isnan(c.read(width)));
}

TEST(StateCell, DerivedCellsTrackWhatTheyReadAndStopOnEqualResults)
{
    int builds = 0;
    // Reads counter only while flag is false, other only while it is true.
    ComputedCellDef<int> chosen{"chosen", CellLifetime::kept, [&](CellRef& ref) {
                                    ++builds;
                                    // Only the taken branch calls watch, so the dependencies are
                                    // those of the latest build and change when flag does.
                                    return ref.watch(flag()) ? ref.watch(other()) : ref.watch(counter());
                                }};
    int parityBuilds = 0;
    ComputedCellDef<bool> even{"even", CellLifetime::kept, [&](CellRef& ref) {
                                   ++parityBuilds;
                                   return ref.watch(chosen) % 2 == 0;
                               }};
    StateContainer c;
    QObject owner;
    Seen<bool> seen;
    // Listening builds the whole chain at once: even watches chosen, which runs its first build
    // here.
    c.listen(even, &owner, seen.fn());
    EXPECT_EQ(builds, 1);

    c.set(other(), 7); // not read yet: nothing recomputes
    EXPECT_EQ(builds, 1);
    c.set(counter(), 2); // chosen 0 -> 2, still even: listener not told
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(parityBuilds, 2);
    EXPECT_TRUE(seen.calls.isEmpty());

    // chosen goes from 2 to 7, so even turns from true to false, the first change its listener
    // hears of.
    c.set(flag(), true); // now reads other (7): odd
    ASSERT_EQ(seen.calls.size(), 1);
    EXPECT_EQ(seen.calls[0], std::make_pair(true, false));

    // Counting from here keeps the checks below independent of how many builds the switch of flag
    // took.
    const int before = builds;
    c.set(counter(), 5); // no longer a dependency
    EXPECT_EQ(builds, before);
    c.set(other(), 9); // chosen 7 -> 9: odd again, even is rebuilt but tells nobody
    EXPECT_EQ(builds, before + 1);
    EXPECT_EQ(seen.calls.size(), 1);
}

// both depends on counter by two paths. With counter going 0 to 3 the text must go straight from
// 1/0 to 4/6; a half-updated 4/0 or 1/6 would show up as an extra call and a third build.
TEST(StateCell, DiamondListenersSeeOneConsistentChange)
{
    ComputedCellDef<int> plusOne{"plusOne", CellLifetime::kept, [](CellRef& ref) { return ref.watch(counter()) + 1; }};
    ComputedCellDef<int> timesTwo{"timesTwo", CellLifetime::kept,
                                  [](CellRef& ref) { return ref.watch(counter()) * 2; }};
    int sumBuilds = 0;
    ComputedCellDef<QString> both{"both", CellLifetime::kept, [&](CellRef& ref) {
                                      ++sumBuilds;
                                      return QString::number(ref.watch(plusOne)) + "/"
                                             + QString::number(ref.watch(timesTwo));
                                  }};
    StateContainer c;
    QObject owner;
    Seen<QString> seen;
    c.listen(both, &owner, seen.fn());
    c.set(counter(), 3);
    ASSERT_EQ(seen.calls.size(), 1);
    EXPECT_EQ(seen.calls[0].first, "1/0");
    EXPECT_EQ(seen.calls[0].second, "4/6");
    EXPECT_EQ(sumBuilds, 2);
}

TEST(StateCell, AutoCellsAreDroppedWhenUnwatchedAndStartAgain)
{
    StateContainer c;
    // Nobody listens, so this value lives only until the events are drained; the read just below
    // still finds it.
    c.set(flag(), true);
    EXPECT_TRUE(c.read(flag()));
    drainEvents();
    EXPECT_FALSE(c.exists(flag()));
    EXPECT_FALSE(c.read(flag()));

    // Watched through a derived cell and a listener: kept while watched.
    ComputedCellDef<bool> negated{"negated", CellLifetime::autoDispose,
                                  [](CellRef& ref) { return !ref.watch(flag()); }};
    auto owner = std::make_unique<QObject>();
    // The listener holds negated and negated's watch holds flag, so flag survives the drain
    // although nobody listens to it directly.
    c.listen(negated, owner.get(), [](bool) {});
    c.set(flag(), true);
    drainEvents();
    EXPECT_TRUE(c.exists(flag()));
    EXPECT_FALSE(c.read(negated));

    // Ending the owner ends the subscription. negated loses its last watcher, then flag loses
    // negated, and one drain must clear both.
    owner.reset();
    drainEvents();
    EXPECT_FALSE(c.exists(negated));
    EXPECT_FALSE(c.exists(flag()));

    // Kept cells stay with their value.
    c.set(counter(), 4);
    drainEvents();
    EXPECT_EQ(c.read(counter()), 4);
}

TEST(StateCell, FamiliesGiveOneCellPerArgument)
{
    CellFamily<ValueCell<bool>, QString> updating{"isUpdatingProvider", CellLifetime::kept,
                                                  [](CellRef&, const QString&) { return false; }};
    StateContainer c;
    c.set(updating("profile_1"), true);
    // The argument is compared by content: a separately built string finds the cell that was set
    // above.
    EXPECT_TRUE(c.read(updating(QStringLiteral("profile_1"))));
    EXPECT_FALSE(c.read(updating("profile_2")));
    // Reading profile_2 was enough to create its cell, hence two.
    EXPECT_EQ(c.cellCount(), 2);
    EXPECT_EQ(c.notifier(updating("profile_1")).name(), "isUpdatingProvider(profile_1)");
    EXPECT_EQ(&c.notifier(updating("profile_1")), &c.notifier(updating("profile_1")));
}

TEST(StateCell, OverridesGiveTheStartValueAgainAfterInvalidationOrDrop)
{
    // The start value is the argument itself, so fam(4) gives 4, while the override below touches
    // argument 3 alone.
    CellFamily<ValueCell<int>, int> fam{"fam", CellLifetime::autoDispose, [](CellRef&, const int& a) { return a; }};
    StateContainer c({CellOverride::value(counter(), 42), CellOverride::value(flag(), true),
                      CellOverride::with(fam(3), [](CellRef&) { return -3; })});
    EXPECT_EQ(c.read(counter()), 42);
    EXPECT_EQ(c.read(fam(3)), -3);
    EXPECT_EQ(c.read(fam(4)), 4);

    QObject owner;
    Seen<int> seen;
    c.listen(counter(), &owner, seen.fn());
    c.set(counter(), 7);
    // Invalidation rebuilds from the override, so the listener hears 42 to 7 and then 7 to 42, not
    // 7 to 0.
    c.invalidate(counter());
    ASSERT_EQ(seen.calls.size(), 2);
    EXPECT_EQ(seen.calls[1], std::make_pair(7, 42));

    // The drain drops this false along with the cell; the next read starts from the overridden
    // true.
    c.set(flag(), false);
    drainEvents();
    EXPECT_TRUE(c.read(flag()));

    // Another container is not affected by these overrides.
    StateContainer plain;
    EXPECT_EQ(plain.read(counter()), 0);
}

TEST(StateCell, SubscriptionsEndWithTheirOwner)
{
    StateContainer c;
    int calls = 0;
    auto owner = std::make_unique<QObject>();
    CellSubscription* sub = c.listen(counter(), owner.get(), [&](int) { ++calls; });
    c.set(counter(), 1);
    owner.reset();
    c.set(counter(), 2);
    EXPECT_EQ(calls, 1);

    // Cancelling by deleting the subscription itself; a listener removing
    // another one while being told.
    QObject keeper;
    CellSubscription* second = nullptr;
    int firstCalls = 0, secondCalls = 0;
    // Registered before the second listener and so told first: it deletes the other before its
    // turn comes, which is why secondCalls stays 0. Clearing the pointer matters, since the next
    // change runs the delete again, then on null.
    c.listen(counter(), &keeper, [&](int) {
        ++firstCalls;
        delete second;
        second = nullptr;
    });
    second = c.listen(counter(), &keeper, [&](int) { ++secondCalls; });
    c.set(counter(), 3);
    c.set(counter(), 4);
    EXPECT_EQ(firstCalls, 2);
    EXPECT_EQ(secondCalls, 0);
    (void)sub;

    // The container may go first; the owner's later end is harmless.
    auto container = std::make_unique<StateContainer>();
    auto late = std::make_unique<QObject>();
    // The subscription object outlives the container and can still be asked whether it is active,
    // until its owner goes.
    CellSubscription* s = container->listen(counter(), late.get(), [](int) {});
    container.reset();
    EXPECT_FALSE(s->active());
    late.reset();
}

TEST(StateCell, FailuresStayContained)
{
    StateContainer c;
    QObject owner;
    int told = 0;
    // Registered first on purpose: the second listener is told only if this exception neither
    // stops the round nor escapes from set.
    c.listen(counter(), &owner, [](int) { throw std::runtime_error("listener broke"); });
    c.listen(counter(), &owner, [&](int) { ++told; });
    c.set(counter(), 1);
    EXPECT_EQ(told, 1);

    // A cell that reads itself is an error, not a hang.
    std::unique_ptr<ComputedCellDef<int>> loop;
    // The lambda holds the pointer by reference, so the cell can name itself; the pointer is
    // filled by the time a read runs the build.
    loop = std::make_unique<ComputedCellDef<int>>("loop", CellLifetime::kept,
                                                  [&](CellRef& ref) { return ref.watch(*loop) + 1; });
    EXPECT_THROW(c.read(*loop), std::logic_error);
    // A failed build must not leave a half-made cell behind.
    EXPECT_FALSE(c.exists(*loop));

    // A build may not write cells.
    ComputedCellDef<int> writer{"writer", CellLifetime::kept, [](CellRef& ref) {
                                    ref.container().set(counter(), 9);
                                    return 0;
                                }};
    // The refused write ends the build with an exception, and counter keeps the 1 set earlier
    // instead of taking 9.
    EXPECT_THROW(c.read(writer), std::logic_error);
    EXPECT_EQ(c.read(counter()), 1);
}
