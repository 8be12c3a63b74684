// The shell's node delay test against the stand-in core: the waits for the
// core, which proxy and URL each node is measured at, what is written for
// each kind of answer, and the batches.
#include "pages/tovra/shell/node_delays.h"

#include "actions/profiles_action.h"
#include "actions/road_fixture.h"
#include "pages/common/core_groups.h"
#include "providers/app_state_cells.h"

#include <QSet>

using namespace tovra;
using namespace tovra::pages::shell;
using namespace tovra::test;
using namespace std::chrono_literals;

namespace {

// Finishes without suspending, so code that awaits it carries on at once and a test takes no real
// time over its waits.
QCoro::Task<void> noWait() { co_return; }

// Records the waits asked for and returns at once; `onPause` runs at each,
// with the number of waits so far.
struct Pauses {
    // Durations in the order they were asked for, which lets a test compare the whole waiting
    // pattern and not just its total.
    QList<std::chrono::milliseconds> asked;
    std::function<void(int)> onPause;

    DelayTestPause pause()
    {
        // The returned function keeps a pointer to this object, so the Pauses must outlive the
        // task it is handed to.
        return [this](std::chrono::milliseconds duration) {
            asked.append(duration);
            // Runs after the duration is stored, so the count passed is 1 at the first wait and
            // never 0.
            if (onPause)
                onPause(int(asked.size()));
            return noWait();
        };
    }
};

// The expected waiting pattern: `first` waits of 350 ms, then `later` waits of 500 ms. For
// example, waits(6, 12) is 6 × 350 ms = 2.1 s followed by 12 × 500 ms = 6 s.
QList<std::chrono::milliseconds> waits(int first, int later)
{
    QList<std::chrono::milliseconds> out(first, 350ms);
    out.append(QList<std::chrono::milliseconds>(later, 500ms));
    return out;
}

// Builds a group whose members are all plain Shadowsocks entries. A member that is itself a group
// is listed by name alone and becomes one through a second Group of that name in groupsProvider().
Group group(const QString& name, GroupType type, const QStringList& members,
            std::optional<QString> testUrl = std::nullopt, std::optional<QString> now = std::nullopt)
{
    Group g;
    g.name = name;
    g.type = type;
    for (const QString& member : members)
        g.all.append(Proxy{member, u"Shadowsocks"_s, std::nullopt});
    g.testUrl = std::move(testUrl);
    g.now = std::move(now);
    return g;
}

class NodeDelaysTest : public SetupActionTest {
protected:
    void TearDown() override
    {
        qunsetenv("TOVRA_FAKE_CORE_TEST_DELAYS");
        qunsetenv("TOVRA_FAKE_CORE_SCENARIO");
        SetupActionTest::TearDown();
    }

    // Writes the status cell directly. No core is started or stopped by this, so a test can show
    // the code under test a status that the process itself does not have.
    void setStatus(CoreStatus status) { cells->set(coreStatusProvider(), status); }
    DelayMap delays() const { return cells->read(delayDataSourceProvider()); }
    // Read before and after a run: a difference of one is how the tests see a single re-sort.
    qint64 sortNum() const { return cells->read(sortNumProvider()); }

    // Runs the coroutine to its end and gives its result. Tests that expect no waiting can leave
    // `pause` at its default; those that expect some pass a recording one.
    bool test(const GatewayClientConfig& config, const Group& shown, const QList<Proxy>& nodes,
              DelayTestPause pause = pauseFor)
    {
        return runTask(testNodeDelays(cells.get(), config, shown, nodes, std::move(pause)));
    }
};

} // namespace

TEST_F(NodeDelaysTest, TheCoreIsWaitedForAndStartedOnlyWhenDisconnected)
{
    struct Case {
        const char* what;
        CoreStatus status;
        int connectsAtPause;  // 0: never by itself
        const char* scenario; // the stand-in core's, for a start
        bool ready;
        QList<std::chrono::milliseconds> waited;
        bool started;
    };
    // The third row connects at the third wait, hence three waits of 350 ms. Six of them make the
    // 2.1 s after which a connecting core is given up on and a disconnected one is started; a
    // start that fails adds twelve waits of 500 ms before the answer is false.
    const Case cases[] = {
        {"connected", CoreStatus::connected, 0, nullptr, true, {}, false},
        {"connects while waited for", CoreStatus::connecting, 3, nullptr, true, waits(3, 0), false},
        {"still connecting after 2.1 s is left alone", CoreStatus::connecting, 0, nullptr, false, waits(6, 0), false},
        {"disconnected: started", CoreStatus::disconnected, 0, nullptr, true, waits(6, 0), true},
        {"disconnected: the start fails", CoreStatus::disconnected, 0, "exit", false, waits(6, 12), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.scenario)
            qputenv("TOVRA_FAKE_CORE_SCENARIO", c.scenario);
        // Every case builds its own fixture state and closes it with end() below, so a core
        // started by one case cannot count as running in the next.
        make(1, false);
        setStatus(c.status);
        Pauses pauses;
        // Wait counts begin at 1, so a connectsAtPause of 0 matches none of them and the status
        // stays as it was set.
        pauses.onPause = [&](int n) {
            if (n == c.connectsAtPause)
                setStatus(CoreStatus::connected);
        };
        EXPECT_EQ(runTask(ensureCoreReadyForDelay(cells.get(), pauses.pause())), c.ready);
        EXPECT_EQ(pauses.asked, c.waited);
        // Only a start makes a core process run.
        EXPECT_EQ(controller->isCompleted(), c.started && c.ready);
        EXPECT_EQ(!methods().isEmpty(), c.started && c.ready);
        // Cleared inside the loop, since TearDown comes too late for the cases that follow this
        // one.
        qunsetenv("TOVRA_FAKE_CORE_SCENARIO");
        end();
    }
}

TEST_F(NodeDelaysTest, EachNodeIsMeasuredAtTheProxyReallyUsedAndFailuresAre9999)
{
    // One answer of each kind: a usable delay, null, zero, a negative number and a value that is
    // no number. All but the first must end up as 9999.
    qputenv("TOVRA_FAKE_CORE_TEST_DELAYS",
            R"({"香港 01": 80, "日本 02": null, "美国 04": 0, "新加坡 05": -1, "bad": "garbage"})");
    make(1);
    setStatus(CoreStatus::connected);
    const Group shown =
        group(u"Proxy"_s, GroupType::Selector, {u"香港 01"_s, u"日本 02"_s, u"Inner"_s, u"Auto"_s, u"bad"_s},
              u" https://group.test/ "_s);
    // The two nested groups name their node in different ways: Inner has no `now` and depends on
    // the selection stored below, while Auto carries its node in `now`. Only Auto has a test URL
    // of its own.
    cells->set(groupsProvider(),
               QList<Group>{shown, group(u"Inner"_s, GroupType::Selector, {u"美国 03"_s, u"美国 04"_s}),
                            group(u"Auto"_s, GroupType::URLTest, {u"新加坡 05"_s}, u" https://auto.test/204 "_s,
                                  u"新加坡 05"_s)});
    cells->notifier(profilesActionProvider()).updateCurrentSelectedMap(u"Inner"_s, u"美国 04"_s);
    const qint64 sortBefore = sortNum();

    GatewayClientConfig config;
    config.delayTimeoutMs = 50;
    EXPECT_TRUE(test(config, shown, proxies({u"香港 01"_s, u"日本 02"_s, u"Inner"_s, u"Auto"_s, u"bad"_s})));

    // Results are filed under the trimmed URL and then the node finally used. Inner leads to 美国 04
    // and, having no URL, is measured at the shown group's; Auto leads to 新加坡 05 at its own URL.
    // The group names themselves do not appear.
    const DelayMap expected{
        {u"https://group.test/"_s, {{u"香港 01"_s, 80}, {u"日本 02"_s, 9999}, {u"美国 04"_s, 9999}, {u"bad"_s, 9999}}},
        {u"https://auto.test/204"_s, {{u"新加坡 05"_s, 9999}}},
    };
    EXPECT_EQ(delays(), expected);
    // Collected in a set because the order of the requests is not what is checked here, just which
    // proxies the core was asked about.
    QSet<QString> asked;
    for (const Json& request : sent("asyncTestDelay")) {
        asked.insert(QString::fromStdString(request["proxy-name"].get<std::string>()));
        EXPECT_EQ(request["timeout"], 1000); // 50 ms raised to the floor
    }
    EXPECT_EQ(asked, (QSet<QString>{u"香港 01"_s, u"日本 02"_s, u"美国 04"_s, u"新加坡 05"_s, u"bad"_s}));
    // Five nodes under two URLs still cause one re-sort, not one per result.
    EXPECT_EQ(sortNum(), sortBefore + 1);
}

TEST_F(NodeDelaysTest, TheTimeLimitIsClampedAndTheAppTestUrlStandsInForTheGroups)
{
    make(1);
    setStatus(CoreStatus::connected);
    const Group shown = group(u"Nodes"_s, GroupType::Selector, {u"n"_s});
    cells->set(groupsProvider(), QList<Group>{shown});
    // The limit is held between 1000 and 30000 ms: 50 and -1 rise to 1000, 5000 passes unchanged
    // and 99999 drops to 30000. The qint64 casts give all four pairs the same type, which the
    // braced list needs for its own type to be deduced.
    for (const auto& [limit, sentLimit] : {std::pair{qint64(50), 1000}, std::pair{qint64(5000), 5000},
                                           std::pair{qint64(99999), 30000}, std::pair{qint64(-1), 1000}}) {
        GatewayClientConfig config;
        config.delayTimeoutMs = limit;
        EXPECT_TRUE(test(config, shown, proxies({u"n"_s})));
        // Requests pile up over the iterations, so the last one belongs to the limit being tried
        // now.
        const Json request = sent("asyncTestDelay").last();
        EXPECT_EQ(request["timeout"], sentLimit) << limit;
        EXPECT_EQ(request["test-url"], "https://www.gstatic.com/generate_204");
    }
    EXPECT_EQ(delays().value(u"https://www.gstatic.com/generate_204"_s).value(u"n"_s), 42);
}

TEST_F(NodeDelaysTest, NothingIsTestedWhenTheCoreIsNotReadyAndNoNodesOnlyResorts)
{
    make(1);
    const Group shown = group(u"Nodes"_s, GroupType::Selector, {u"n"_s});
    cells->set(groupsProvider(), QList<Group>{shown});
    const qint64 sortBefore = sortNum();

    // Nothing moves the status on from connecting here, so the waits run out and the test is
    // refused before a node is marked or the list re-sorted.
    setStatus(CoreStatus::connecting);
    Pauses pauses;
    EXPECT_FALSE(test({}, shown, proxies({u"n"_s}), pauses.pause()));
    EXPECT_TRUE(delays().isEmpty());
    EXPECT_EQ(sortNum(), sortBefore);

    setStatus(CoreStatus::connected);
    // An empty node list with a connected core counts as success: nothing is sent or written, yet
    // the sort number still goes up.
    EXPECT_TRUE(test({}, shown, {}));
    EXPECT_TRUE(delays().isEmpty());
    EXPECT_EQ(sortNum(), sortBefore + 1);
    // Covers both halves of the test, as neither the refused run nor the empty one may have
    // reached the core.
    EXPECT_TRUE(sent("asyncTestDelay").isEmpty());
}

TEST_F(NodeDelaysTest, ProxiesAreTestedAHundredAtATimeAndResortOnce)
{
    // Answers come well after a batch's marks are written (they are written
    // in bursts at most 50 ms apart, and a slow build may take a while to send
    // a hundred requests), so a whole batch is seen in flight at once.
    qputenv("TOVRA_FAKE_CORE_DELAYS", R"({"asyncTestDelay": 250})");
    make(1);
    setStatus(CoreStatus::connected);
    // 250 nodes make two full batches and a last one of 50, so both the boundaries between batches
    // and a short final batch are exercised.
    QStringList names;
    for (int i = 0; i < 250; ++i)
        names.append(u"n%1"_s.arg(i));
    const Group shown = group(u"Nodes"_s, GroupType::Selector, names, u"https://t/"_s);
    cells->set(groupsProvider(), QList<Group>{shown});

    QObject owner;
    qsizetype mostInFlight = 0;
    bool startedEarly = false; // a node started before the batch ahead finished
    // Runs at each change of the map and reads a node's state from its value: absent is not
    // started, 0 is in flight and 42 is finished.
    cells->listen(delayDataSourceProvider(), &owner, [&](const DelayMap& map) {
        const auto row = map.value(u"https://t/"_s);
        qsizetype inFlight = 0;
        int firstUnfinished = 250;
        int lastStarted = -1;
        for (int i = 0; i < 250; ++i) {
            const std::optional<qint64> value = row.value(names[i]);
            if (value)
                lastStarted = i;
            // An absent value is an empty optional, which does not equal 0, so nodes not yet
            // started are not counted as in flight.
            if (value == 0)
                ++inFlight;
            if (value != 42 && firstUnfinished == 250)
                firstUnfinished = i;
        }
        mostInFlight = std::max(mostInFlight, inFlight);
        // Dividing by 100 gives the batch. If node 100 has started while node 99 is unfinished, 1
        // > 0 reports an early start. With all nodes finished, firstUnfinished stays 250 and 249 /
        // 100 = 2 is not above 250 / 100 = 2.
        if (lastStarted >= 0 && lastStarted / 100 > firstUnfinished / 100)
            startedEarly = true;
    });
    int resorts = 0;
    qsizetype finishedAtResort = -1;
    // Counts the finished nodes at the moment of the re-sort; 250 then proves that it came after
    // the last result and not between batches.
    cells->listen(sortNumProvider(), &owner, [&](qint64) {
        ++resorts;
        finishedAtResort = 0;
        const auto row = delays().value(u"https://t/"_s);
        for (const QString& name : row.keys())
            finishedAtResort += row.value(name) == 42;
    });

    EXPECT_TRUE(test({}, shown, proxies(names)));
    // Exactly 100 says two things: a batch is not larger than that, and its nodes are measured
    // together and not one after another.
    EXPECT_EQ(mostInFlight, 100);
    EXPECT_FALSE(startedEarly);
    EXPECT_EQ(resorts, 1);
    EXPECT_EQ(finishedAtResort, 250);
    EXPECT_EQ(sent("asyncTestDelay").size(), 250);
}

TEST_F(NodeDelaysTest, ANodeWhoseCoreWentAwayStaysBeingTested)
{
    qputenv("TOVRA_FAKE_CORE_TEST_DELAYS", R"({"bad": "garbage"})");
    make(1);
    setStatus(CoreStatus::connected);
    const Group shown = group(u"Nodes"_s, GroupType::Selector, {u"good"_s, u"bad"_s}, u"https://t/"_s);
    cells->set(groupsProvider(), QList<Group>{shown});
    // The core drops as the last node starts, before its unreadable answer.
    QObject owner;
    // The zero mark is written when a node starts, so it serves as the signal to drop the status
    // while the answer is still on its way.
    cells->listen(delayDataSourceProvider(), &owner, [&](const DelayMap& map) {
        if (map.value(u"https://t/"_s).value(u"bad"_s) == 0)
            setStatus(CoreStatus::disconnected);
    });
    EXPECT_TRUE(test({}, shown, proxies({u"good"_s, u"bad"_s})));
    const auto row = delays().value(u"https://t/"_s);
    EXPECT_EQ(row.value(u"good"_s), 42);
    // The same unreadable answer becomes 9999 while the core is connected, as in the test of
    // failures above. With the core gone it says nothing about the node, and the mark of a running
    // test stays.
    EXPECT_EQ(row.value(u"bad"_s), 0);
}

TEST_F(NodeDelaysTest, AViewThatWentAwayEndsTheTestWithAnError)
{
    // Holds the answers back for 100 ms, so the task is still waiting for them when the container
    // is destroyed below.
    qputenv("TOVRA_FAKE_CORE_DELAYS", R"({"asyncTestDelay": 100})");
    make(1);
    setStatus(CoreStatus::connected);
    const Group shown = group(u"Nodes"_s, GroupType::Selector, {u"a"_s, u"b"_s});
    cells->set(groupsProvider(), QList<Group>{shown});
    auto running = testNodeDelays(cells.get(), {}, shown, proxies({u"a"_s, u"b"_s}));
    // The global state lets go of the container before it is destroyed, so it is not left pointing
    // at a dead one.
    globalState().setContainer(nullptr);
    cells.reset();
    // The task resumes after its container is gone and must end in an exception that the caller
    // can catch, not touch the destroyed cells.
    EXPECT_THROW(runTask(std::move(running)), std::runtime_error);
}
