/*
 * Pins the start values of the application state cells and the rules by which a write counts as a
 * change. Each test builds its own StateContainer from the start-up overrides, and most then
 * attach a counting listener, write through set() or a cell's notifier, and compare the value read
 * with the count. Attaching a listener does not call it, so the count covers later changes only.
 * The QObject given to listen() bounds the listener's life. Loading flags also depend on real
 * time, and the cell that resets itself depends on posted events being delivered.
 */
#include "providers/app_state_cells.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tovra;

namespace {

// Light and 10 differ from the cells' own defaults, dark and 0, so reading them back proves that
// the overrides were applied.
AppState initialState()
{
    AppState s;
    s.brightness = Brightness::light;
    s.version = 10;
    return s;
}

// The caller owns the returned container; the tests put it straight into a unique_ptr.
StateContainer* makeContainer(const AppState& s = initialState())
{
    return new StateContainer(buildAppStateOverrides(s));
}

} // namespace

TEST(AppStateCells, StartFromTheInitialAppState)
{
    const AppState s = initialState();
    // This number must be changed together with the set of overrides.
    EXPECT_EQ(buildAppStateOverrides(s).size(), 22);
    std::unique_ptr<StateContainer> c(makeContainer(s));
    EXPECT_FALSE(c->read(initProvider()));
    EXPECT_FALSE(c->read(backBlockProvider()));
    EXPECT_EQ(c->read(currentPageLabelProvider()), PageLabel::dashboard);
    EXPECT_TRUE(c->read(packagesProvider()).isEmpty());
    EXPECT_EQ(c->read(sortNumProvider()), 0);
    EXPECT_EQ(c->read(viewSizeProvider()), QSizeF(0, 0));
    EXPECT_EQ(c->read(sideWidthProvider()), 0);
    EXPECT_TRUE(c->read(delayDataSourceProvider()).isEmpty());
    EXPECT_TRUE(c->read(groupsProvider()).isEmpty());
    EXPECT_EQ(c->read(checkIpNumProvider()), 0);
    EXPECT_EQ(c->read(systemBrightnessProvider()), Brightness::light);
    EXPECT_EQ(c->read(runTimeProvider()), std::nullopt);
    EXPECT_TRUE(c->read(providersProvider()).isEmpty());
    EXPECT_EQ(c->read(localIpProvider()), std::nullopt);
    // The limits of 1000, 1000 and 30 come from the overrides. In the plain container below, the
    // requests list has limit 0.
    EXPECT_EQ(c->read(requestsProvider()).maxLength(), 1000);
    EXPECT_EQ(c->read(versionProvider()), 10);
    EXPECT_EQ(c->read(logsProvider()).maxLength(), 1000);
    EXPECT_EQ(c->read(trafficsProvider()).maxLength(), 30);
    EXPECT_EQ(c->read(totalTrafficProvider()), (Traffic{0, 0}));
    EXPECT_FALSE(c->read(realTunEnableProvider()));
    EXPECT_EQ(c->read(systemUiOverlayStyleStateProvider()), SystemUiOverlayStyle{});
    EXPECT_EQ(c->read(coreStatusProvider()), CoreStatus::connecting);
    // Calling the provider with a tag or key selects one cell out of a family, and the key becomes
    // part of the cell's name, as in loadingProvider(profiles).
    EXPECT_FALSE(c->read(loadingProvider()(LoadingTag::profiles)));
    EXPECT_TRUE(c->read(itemsProvider()(QStringLiteral("rules"))).isEmpty());
    EXPECT_EQ(c->read(currentSSIDProvider()), std::nullopt);
    EXPECT_FALSE(c->read(batteryOptimizationDisableProvider()));
    EXPECT_EQ(c->notifier(loadingProvider()(LoadingTag::profiles)).name(), QStringLiteral("loadingProvider(profiles)"));

    // The own defaults, without the overrides.
    StateContainer plain;
    EXPECT_EQ(plain.read(coreStatusProvider()), CoreStatus::disconnected);
    EXPECT_EQ(plain.read(systemBrightnessProvider()), Brightness::dark);
    EXPECT_EQ(plain.read(requestsProvider()).maxLength(), 0);
    EXPECT_EQ(plain.read(versionProvider()), 0);
}

TEST(AppStateCells, BoundedListsDropTheOldestAndEveryChangePublishes)
{
    std::unique_ptr<StateContainer> c(makeContainer());
    QObject owner;
    int told = 0;
    c->listen(requestsProvider(), &owner, [&](const FixedList<TrackerInfo>&) { ++told; });
    // One entry more than the limit: id 0 is dropped and id 1 moves to the front. The listener
    // still runs 1001 times, although the size stays at 1000 on the last add.
    for (int i = 0; i < 1001; ++i) {
        TrackerInfo t;
        t.id = QString::number(i);
        c->notifier(requestsProvider()).addTracker(t);
    }
    EXPECT_EQ(c->read(requestsProvider()).size(), 1000);
    EXPECT_EQ(c->read(requestsProvider())[0].id, QStringLiteral("1"));
    EXPECT_EQ(told, 1001);

    for (int i = 0; i < 31; ++i)
        c->notifier(trafficsProvider()).addTraffic(Traffic{double(i), 0});
    EXPECT_EQ(c->read(trafficsProvider()).size(), 30);
    EXPECT_EQ(c->read(trafficsProvider())[0].up, 1);
    // Clearing removes the entries but keeps the limit, so later adds are still bounded at 30.
    c->notifier(trafficsProvider()).clear();
    EXPECT_EQ(c->read(trafficsProvider()).size(), 0);
    EXPECT_EQ(c->read(trafficsProvider()).maxLength(), 30);

    // A new list object with the same entries is a change; the same object is not.
    const FixedList<TrackerInfo> same = c->read(requestsProvider());
    c->set(requestsProvider(), same);
    EXPECT_EQ(told, 1001);
    c->set(requestsProvider(), same.copyWith());
    EXPECT_EQ(told, 1002);
}

TEST(AppStateCells, SetDelayStoresFailuresAs9999AndPublishesChangesOnly)
{
    std::unique_ptr<StateContainer> c(makeContainer());
    QObject owner;
    int told = 0;
    c->listen(delayDataSourceProvider(), &owner, [&](const DelayMap&) { ++told; });
    const QString url = QStringLiteral("https://t");
    struct Case {
        std::optional<qint64> value;
        qint64 stored;
    };
    // The order of the cases matters for the count. -1 stores 9999 (first change), nullopt stores
    // 9999 again (no change), then 0 and 120 make the second and third. Zero is kept as it is and
    // is not treated as a failure.
    for (const auto& k : {Case{-1, 9999}, Case{std::nullopt, 9999}, Case{0, 0}, Case{120, 120}}) {
        c->notifier(delayDataSourceProvider()).setDelay(Delay{QStringLiteral("a"), url, k.value});
        EXPECT_EQ(c->read(delayDataSourceProvider()).value(url).value(QStringLiteral("a")), k.stored);
    }
    EXPECT_EQ(told, 3); // 9999 twice is one change
    c->notifier(delayDataSourceProvider()).setDelay(Delay{QStringLiteral("a"), url, 120});
    EXPECT_EQ(told, 3);
}

TEST(AppStateCells, SetDelaysIsOneChangeInOrderAndLeavesTheOldTableToItsListeners)
{
    std::unique_ptr<StateContainer> c(makeContainer());
    const QString u1 = QStringLiteral("https://one"), u2 = QStringLiteral("https://two");
    // Written before the listener is attached, so it is not counted and is part of the previous
    // table.
    c->notifier(delayDataSourceProvider()).setDelay(Delay{QStringLiteral("kept"), u1, 7});
    QObject owner;
    int told = 0;
    DelayMap before;
    // The two-argument listener also receives the value before the change. Keeping it shows below
    // that the batch did not write into the old table.
    c->listen(delayDataSourceProvider(), &owner, [&](const DelayMap& previous, const DelayMap&) {
        ++told;
        before = previous;
    });
    // The batch names u2 first, yet u1 stays in front because it is already in the table. Within
    // u1, new names follow "kept" in the order they arrive. Node "a" appears twice, and its 45
    // replaces the 0 without a second notification.
    c->notifier(delayDataSourceProvider())
        .setDelays({Delay{QStringLiteral("a"), u2, 0}, Delay{QStringLiteral("b"), u1, -1},
                    Delay{QStringLiteral("c"), u1, 30}, Delay{QStringLiteral("a"), u2, 45}});
    EXPECT_EQ(told, 1);
    const DelayMap now = c->read(delayDataSourceProvider());
    EXPECT_EQ(now.keys(), (QList<QString>{u1, u2}));
    EXPECT_EQ(now.value(u1).keys(), (QList<QString>{QStringLiteral("kept"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(now.value(u1).value(QStringLiteral("b")), 9999);
    EXPECT_EQ(now.value(u2).value(QStringLiteral("a")), 45); // the later of two for one node
    EXPECT_EQ(before.value(u1).keys(), QList<QString>{QStringLiteral("kept")});
    EXPECT_FALSE(before.contains(u2));

    // Nothing new: no change at all.
    c->notifier(delayDataSourceProvider()).setDelays({Delay{QStringLiteral("c"), u1, 30}});
    c->notifier(delayDataSourceProvider()).setDelays({});
    EXPECT_EQ(told, 1);
}

TEST(AppStateCells, SetProviderReplacesKnownNamesOnly)
{
    std::unique_ptr<StateContainer> c(makeContainer());
    ExternalProvider a;
    a.name = QStringLiteral("a");
    a.count = 1;
    c->set(providersProvider(), {a});
    QObject owner;
    int told = 0;
    c->listen(providersProvider(), &owner, [&](const QList<ExternalProvider>&) { ++told; });

    ExternalProvider unknown;
    unknown.name = QStringLiteral("b");
    // An unknown name is ignored and not appended, and nullopt does nothing; neither wakes the
    // listener.
    c->notifier(providersProvider()).setProvider(unknown);
    c->notifier(providersProvider()).setProvider(std::nullopt);
    EXPECT_EQ(told, 0);
    EXPECT_EQ(c->read(providersProvider()).size(), 1);

    a.count = 5;
    c->notifier(providersProvider()).setProvider(a);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(c->read(providersProvider()).front().count, 5);
}

TEST(AppStateCells, LoadingStaysOnForASecondAfterItsStart)
{
    std::unique_ptr<StateContainer> c(makeContainer());
    // flag and loading refer to the same cell: set() and read() go through the flag, start() and
    // stop() through its notifier.
    auto flag = loadingProvider()(LoadingTag::proxies);
    Loading& loading = c->notifier(flag);

    // A stop without a start clears at once.
    c->set(flag, true);
    loading.stop();
    EXPECT_FALSE(c->read(flag));

    QElapsedTimer clock;
    clock.start();
    loading.start();
    // The stop comes about 300 ms after the start, so the flag must stay on for roughly another
    // 700 ms. The lower bound of 950 leaves room for a timer that fires slightly early, and the
    // clock is started before start() so that it never measures too little.
    QTest::qWait(300);
    loading.stop();
    EXPECT_TRUE(c->read(flag));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !c->read(flag); }, 20000));
    EXPECT_GE(clock.elapsed(), 950);
    EXPECT_LE(clock.elapsed(), 1500);

    // A start while the stop waits keeps the flag on after the timer fires.
    loading.start();
    QTest::qWait(100);
    loading.stop();
    loading.start();
    // The first start was about 100 ms before the second, so after this wait some 1200 ms have
    // passed since it and the clearing due from the first stop would have happened.
    QTest::qWait(1100);
    EXPECT_TRUE(c->read(flag));
    loading.stop(); // over a second after that start: at once
    EXPECT_FALSE(c->read(flag));
}

TEST(AppStateCells, ViewWidthsGiveTheirViewMode)
{
    std::unique_ptr<StateContainer> c(makeContainer());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double width;
        ViewMode mode;
    };
    // The laptop range includes 840 itself, and 840.5 is already desktop. NaN, for which every
    // ordered comparison is false, must come out as desktop.
    for (const auto& k : {Case{600, ViewMode::mobile}, Case{840, ViewMode::laptop}, Case{840.5, ViewMode::desktop},
                          Case{nan, ViewMode::desktop}}) {
        c->set(viewSizeProvider(), QSizeF(k.width, 500));
        // The view mode is never set here: it follows from the view size, so each new size has to
        // show up in the next read.
        EXPECT_EQ(c->read(viewModeProvider()), k.mode) << k.width;
        EXPECT_EQ(c->read(isMobileViewProvider()), k.mode == ViewMode::mobile);
    }
    c->set(viewSizeProvider(), QSizeF(700, 500));
    EXPECT_EQ(c->read(viewWidthProvider()), 700);
}

TEST(AppStateCells, NotANumberSideWidthWakesEveryTime)
{
    std::unique_ptr<StateContainer> c(makeContainer());
    QObject owner;
    int told = 0;
    c->listen(sideWidthProvider(), &owner, [&](double) { ++told; });
    // NaN is not equal to itself, so writing it twice counts as two changes. The second 5 equals
    // the first and adds nothing, which gives 3 in all.
    c->set(sideWidthProvider(), std::nan(""));
    c->set(sideWidthProvider(), std::nan(""));
    EXPECT_EQ(told, 2);
    c->set(sideWidthProvider(), 5);
    c->set(sideWidthProvider(), 5);
    EXPECT_EQ(told, 3);
}

// realTunEnableProvider keeps a written value while watched, and is false
// again after a turn of the event loop without a watcher.
TEST(AppStateCells, RealTunEnableFallsBackWhenUnwatched)
{
    std::unique_ptr<StateContainer> c(makeContainer());
    {
        // The inner block ends the watcher's life, and with it the listening, before the checks
        // that follow.
        QObject watcher;
        c->listen(realTunEnableProvider(), &watcher, [](bool) {});
        c->set(realTunEnableProvider(), true);
        // Delivers the events a turn of the event loop would deliver. With a watcher attached the
        // value must survive this.
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(c->read(realTunEnableProvider()));
    }
    EXPECT_TRUE(c->read(realTunEnableProvider())); // not inside the operation that left it
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(c->read(realTunEnableProvider()));

    c->set(realTunEnableProvider(), true);
    // Invalidating drops the written value at once, without waiting for posted events.
    c->invalidate(realTunEnableProvider());
    EXPECT_FALSE(c->read(realTunEnableProvider()));

    // Held across a turn of the event loop, as an operation that awaits.
    auto hold = c->hold(realTunEnableProvider());
    c->set(realTunEnableProvider(), true);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(c->read(realTunEnableProvider()));
    hold.reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(c->read(realTunEnableProvider()));
}

TEST(AppStateCells, CountersCountUp)
{
    std::unique_ptr<StateContainer> c(makeContainer());
    c->notifier(sortNumProvider()).add();
    c->notifier(checkIpNumProvider()).add();
    c->notifier(checkIpNumProvider()).add();
    EXPECT_EQ(c->read(sortNumProvider()), 1);
    EXPECT_EQ(c->read(checkIpNumProvider()), 2);
}

// The selection of a list view publishes by value, like every cell.
TEST(AppStateCells, ItemsPublishBySetContents)
{
    std::unique_ptr<StateContainer> c(makeContainer());
    const auto items = itemsProvider()(QStringLiteral("rules"));
    QObject owner;
    int told = 0;
    c->listen(items, &owner, [&](const OrderedSet<QString>&) { ++told; });
    // The function gets the current set by value and returns the one to store.
    c->update(items, [](OrderedSet<QString> s) {
        s.insert(QStringLiteral("a"));
        return s;
    });
    // This set is built separately but has equal contents, so nothing is published. The bounded
    // lists differ: there a new object with the same entries is a change.
    c->set(items, OrderedSet<QString>{QStringLiteral("a")});
    EXPECT_EQ(told, 1);
    EXPECT_EQ(c->notifier(items).name(), QStringLiteral("itemsProvider(rules)"));
}
