// The core manager against the stand-in core over the bridge; the core
// pushes its events when the case cues them.
#include "actions/core_action.h"
#include "actions/proxies_action.h"
#include "actions/road_fixture.h"
#include "managers/core_manager.h"
#include "providers/derived_cells.h"
#include "providers/settings_cells.h"

#include <QElapsedTimer>

using namespace tovra;
using namespace tovra::test;

namespace {

// The texts are compared word for word with what the queue shows, so a change to the message in
// the program has to be made here as well.
const QString initialisingText = u"代理服务正在初始化，请稍后再试。"_s;
const QString disconnectedText = u"代理服务已断开，请重新连接"_s;

// Level and text go out exactly as given, spaces included, so a case can test how the manager
// trims and filters them.
Json logEvent(const char* level, const char* text)
{
    return Json{{"event", "log"}, {"data", {{"LogLevel", level}, {"Payload", text}}}};
}

// A connection event: delivered after every event cued before it.
Json marker(const char* id)
{
    // settle() sends the same id every time and only counts entries, so it relies on the request
    // list growing even for a repeated id.
    return Json{{"event", "request"},
                {"data",
                 {{"id", id},
                  {"upload", 1},
                  {"download", 2},
                  {"start", "2026-01-01T00:00:00Z"},
                  {"chains", {"DIRECT"}},
                  {"rule", "MATCH"},
                  {"rulePayload", ""},
                  {"metadata", {{"network", "tcp"}, {"host", "example.org"}}}}}};
}

class CoreManagerTest : public SetupActionTest {
protected:
    void manage()
    {
        // The manager asks through the lambda, so it sees the value foreground has at that moment
        // and not a copy taken here.
        manager = std::make_unique<CoreManager>(*cells, frames, [this] { return foreground; });
    }
    // Ends one round inside a test so that make() and manage() can be called again, as the crash
    // table does for each row. The manager holds on to the cells and frames, so it goes before the
    // base class ends its part.
    void end()
    {
        manager.reset();
        SetupActionTest::end();
    }
    void TearDown() override
    {
        // After end() the pointer is already empty and this reset does nothing; otherwise it keeps
        // the same order, manager first.
        manager.reset();
        SetupActionTest::TearDown();
    }
    qsizetype connections() { return cells->read(requestsProvider()).list().size(); }
    // Cues a marker and waits until the manager has seen it.
    void settle()
    {
        // The count is taken before the cue, so entries from earlier markers cannot satisfy the
        // wait. ASSERT_TRUE needs a function returning void, which is why the helper hands nothing
        // back.
        const qsizetype before = connections();
        cue(marker("m"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return connections() > before; }, 20000));
    }

    bool foreground = true;
    std::unique_ptr<CoreManager> manager;
};

} // namespace

TEST_F(CoreManagerTest, OnlyErrorLinesTheUserCanActOnAreShown)
{
    make(1);
    manage();
    // Six lines go in and two messages come out. The info line repeats the text of an error line,
    // so the two differ only in level.
    cue(logEvent("error", " Not Initialized "));
    cue(logEvent("error", "service disconnected"));
    cue(logEvent("error", "core not initialized yet"));
    cue(logEvent("warning", "disk almost full"));
    cue(logEvent("error", "  dial tcp: refused  "));
    cue(logEvent("info", "core not initialized yet"));
    // Once the marker has arrived, all the lines before it have been delivered, so a message
    // missing from the queue was dropped and is not merely late.
    settle();
    // The whole list is compared, which checks the order and the absence of other messages too.
    // The second entry also shows that the spaces around the text are removed.
    EXPECT_EQ(queue.shown, (QStringList{initialisingText, u"dial tcp: refused"_s}));
}

TEST_F(CoreManagerTest, TheCoreDyingWhileConnectedStopsTheProxyAndShowsWhyOnce)
{
    make(1, false);
    manage();
    ASSERT_TRUE(runTask(cells->notifier(coreActionProvider()).connectCore()));
    runTask(cells->notifier(setupActionProvider()).updateStatus(true, true));
    ASSERT_TRUE(cells->read(runTimeProvider()));

    // This cue ends the core itself, so no marker could follow it. The case therefore waits on the
    // cells and the queue instead of calling settle().
    cue(Json{{"signal", 9}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cells->read(runTimeProvider()); }, 20000));
    EXPECT_EQ(cells->read(coreStatusProvider()), CoreStatus::disconnected);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !queue.shown.isEmpty(); }, 20000));
    // The first message has already arrived; the extra half second gives a second one time to
    // appear, which the exact comparison would then catch.
    QTest::qWait(500);
    EXPECT_EQ(queue.shown, QStringList{u"core done"_s});
    EXPECT_FALSE(controller->isCompleted());
    EXPECT_FALSE(cells->notifier(setupActionProvider()).isStart());
}

TEST_F(CoreManagerTest, CrashEventsByCoreStatusAndForeground)
{
    // One row gives the state before the crash event, the event's text, the messages expected and
    // whether the proxy and the core connection are to end.
    struct Case {
        CoreStatus status;
        bool foreground;
        const char* text;
        QStringList shown;
        bool stops;
    };
    // Rows one and three differ only in the capital S, yet only the first shows a message. A blank
    // text falls back to the disconnected message, other text is shown trimmed, the background
    // hides the message but still stops, and while connecting the event has no effect.
    const Case cases[] = {
        {CoreStatus::connected, true, "Service disconnected", {disconnectedText}, true},
        {CoreStatus::connected, true, "  ", {disconnectedText}, true},
        {CoreStatus::connected, true, "service disconnected", {}, true},
        {CoreStatus::connected, true, " panic: out of memory ", {u"panic: out of memory"_s}, true},
        {CoreStatus::connected, false, "Service disconnected", {}, true},
        {CoreStatus::connecting, true, "Service disconnected", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        make(1);
        foreground = c.foreground;
        manage();
        cells->set(coreStatusProvider(), c.status);
        // The value 5 marks a running proxy. Rows that stop wait for it to be emptied, and the
        // last row expects exactly 5 to be left.
        cells->set(runTimeProvider(), qint64(5));
        cue(Json{{"event", "crash"}, {"data", c.text}});
        settle();
        if (c.stops) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !cells->read(runTimeProvider()); }, 20000));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isCompleted(); }, 20000)); // shut down
            EXPECT_EQ(cells->read(coreStatusProvider()), CoreStatus::disconnected);
        } else {
            // There is no change to wait for here, so a fixed pause gives an unwanted shutdown
            // time to show itself.
            QTest::qWait(300);
            EXPECT_EQ(cells->read(runTimeProvider()), qint64(5));
            EXPECT_EQ(cells->read(coreStatusProvider()), c.status);
            EXPECT_TRUE(controller->isCompleted());
        }
        EXPECT_EQ(queue.shown, c.shown);
        end();
    }
}

TEST_F(CoreManagerTest, ABurstOfDelaysIsStoredAndRefreshesTheGroupsOnce)
{
    make(1);
    manage();
    QElapsedTimer sinceLast;
    for (int i = 0; i < 10; ++i) {
        // The pause comes before each delay but the first, so nothing is waited for after the last
        // one. Nine pauses of 250 ms spread the burst over about 2.25 s, well inside the 5 s of
        // quiet that end it.
        if (i > 0)
            QTest::qWait(250);
        // Nodes 0 to 8 get 40 to 48. Node 9 gets -1, which is expected to be stored as 9999.
        const Json value = i == 9 ? Json(-1) : Json(40 + i);
        cue(Json{{"event", "delay"},
                 {"data", {{"name", "node-" + std::to_string(i)}, {"url", "https://t"}, {"value", value}}}});
        // Restarted in each round, so after the loop it measures from the tenth delay.
        sinceLast.start();
    }
    // Delays are written in bursts up to 50 ms apart.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return cells->read(delayDataSourceProvider()).value(u"https://t"_s).size() == 10; }, 20000));
    const auto delays = cells->read(delayDataSourceProvider()).value(u"https://t"_s);
    EXPECT_EQ(delays.value(u"node-0"_s), 40);
    EXPECT_EQ(delays.value(u"node-9"_s), 9999);

    ASSERT_TRUE(QTest::qWaitFor([&] { return methods().contains(u"getProxies"_s); }, 20000));
    // 5 s of quiet for the burst, then 600 ms for the groups (the event
    // loop's coarse timers may fire up to 5 % early).
    EXPECT_GE(sinceLast.elapsed(), 5300);
    QTest::qWait(800);
    EXPECT_EQ(sent("getProxies").size(), 1);
    EXPECT_FALSE(cells->read(groupsProvider()).isEmpty());
}

TEST_F(CoreManagerTest, TheLogStreamFollowsTheSetting)
{
    make(1);
    manage();
    // Waiting for the stopLog sent at the start, before any change, fixes the count: the one from
    // switching the setting off is then the second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return methods().contains(u"stopLog"_s); }, 20000));
    auto setOpenLogs = [&](bool on, bool autoRun) {
        cells->update(appSettingProvider(), [&](AppSettingProps p) {
            p.openLogs = on;
            p.autoRun = autoRun;
            return p;
        });
    };
    setOpenLogs(true, false);
    setOpenLogs(true, true); // another field: nothing
    setOpenLogs(false, true);
    settle();
    // The wait accepts these counts or more; the exact numbers are checked after the pause, when a
    // surplus call would have had time to arrive.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return methods().count(u"startLog"_s) >= 1 && methods().count(u"stopLog"_s) >= 2; }, 180000));
    QTest::qWait(200); // and no more
    const QStringList order = methods();
    EXPECT_EQ(order.count(u"startLog"_s), 1);
    EXPECT_EQ(order.count(u"stopLog"_s), 2);
    // With one start and two stops, this leaves the start before the final stop, so the stream
    // ends switched off.
    EXPECT_LT(order.indexOf(u"startLog"_s), order.lastIndexOf(u"stopLog"_s));
}

TEST_F(CoreManagerTest, ANewProfileGetsOneFullSetUpAfterTheNextFrame)
{
    make(1);
    manage();
    // Before start-up has finished: nothing.
    cells->set(currentProfileIdProvider(), std::nullopt);
    frames.frame();
    QTest::qWait(300);
    EXPECT_TRUE(sentConfigs().isEmpty());

    // The id is empty at this point, so writing 1 is a real change, and this time start-up counts
    // as finished.
    cells->set(initProvider(), true);
    cells->set(currentProfileIdProvider(), qint64(1));
    QTest::qWait(100);
    EXPECT_TRUE(sentConfigs().isEmpty()); // not before the frame
    frames.frame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sentConfigs().size() == 1; }, 20000));
    // Writing the same id is no change, so no callback may be queued for the next frame.
    cells->set(currentProfileIdProvider(), qint64(1));
    EXPECT_TRUE(frames.pending.isEmpty());
    QTest::qWait(300);
    EXPECT_EQ(sentConfigs().size(), 1);
}

TEST_F(CoreManagerTest, GlobalModeSelectsTheGlobalGroupAndReachesTheCoreOnce)
{
    make(1);
    manage();
    const qint64 before = checkIpNum();
    QElapsedTimer took;
    took.start();
    cells->notifier(setupActionProvider()).changeMode(Mode::global);
    // Read straight after the call without turning the event loop: the group and the IP check
    // change at once, while the core is told later.
    EXPECT_EQ(cells->read(currentProfileProvider())->currentGroupName, u"GLOBAL"_s);
    EXPECT_EQ(checkIpNum(), before + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return methods().contains(u"updateConfig"_s); }, 20000));
    EXPECT_GE(took.elapsed(), 550);
    QTest::qWait(800);
    const QList<Json> updates = sent("updateConfig");
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates[0]["mode"], "global");
}

// Only the global mode makes "GLOBAL" the profile's current group; rule and
// direct keep the group that was current, whichever it is. Each change asks
// for an IP check and reaches the core.
TEST_F(CoreManagerTest, RuleAndDirectModesKeepTheCurrentGroup)
{
    // Set before make(), so that the profile already has a current group when the container is
    // built.
    storedProfiles[0].currentGroupName = u"节点选择"_s;
    make(1);
    manage();
    const struct {
        Mode mode;
        const char* sent;
        QString group;
    } changes[] = {
        {Mode::direct, "direct", u"节点选择"_s},
        {Mode::rule, "rule", u"节点选择"_s},
        {Mode::global, "global", u"GLOBAL"_s},
        {Mode::direct, "direct", u"GLOBAL"_s},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.sent);
        const qint64 before = checkIpNum();
        cells->notifier(setupActionProvider()).changeMode(c.mode);
        EXPECT_EQ(cells->read(currentProfileProvider())->currentGroupName, c.group);
        EXPECT_EQ(checkIpNum(), before + 1);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QList<Json> updates = sent("updateConfig");
                // Neighbouring rows have different modes, so the last update left by the previous
                // row cannot satisfy this wait.
                return !updates.isEmpty() && updates.back()["mode"] == c.sent;
            },
            20000));
    }
}

TEST_F(CoreManagerTest, AFailingEventOperationStaysInside)
{
    // The provider's answer does not read: the loaded operation fails after
    // its await, where nothing but the manager could catch it.
    qputenv("TOVRA_FAKE_CORE_ANSWERS", R"({"getExternalProvider": "{not json"})");
    make(1);
    manage();
    cells->set(providersProvider(), QList<ExternalProvider>{});
    cue(Json{{"event", "loaded"}, {"data", "sub"}});
    cue(Json{{"event", "loaded"}, {"data", 42}}); // not a text: not delivered
    settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return methods().contains(u"getExternalProvider"_s); }, 20000));
    // The request has been seen, but its answer still has to come back and fail; the pause leaves
    // time for that.
    QTest::qWait(200);
    EXPECT_EQ(sent("getExternalProvider").size(), 1);
    EXPECT_TRUE(cells->read(providersProvider()).isEmpty());
    // A later event that still gets through shows that the failure did not end the manager's
    // listening.
    cue(logEvent("error", "still listening"));
    settle();
    EXPECT_EQ(queue.shown, QStringList{u"still listening"_s});
}
