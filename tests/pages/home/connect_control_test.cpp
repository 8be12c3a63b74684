// The home page's connect control against the stand-in core: which bound a
// connect or disconnect gets, what a time-out or failure shows and leaves
// behind (TUN turned off after a failed TUN start, a stop after a start that
// ran out of time), and the checks before a connect. The bounds are scaled
// down; the core answers slowly where a case needs a hang.
#include "pages/tovra/home/connect_control.h"
#include "pages/tovra/shell/shell_run_services.h"

#include "actions/road_fixture.h"
#include "pages/common/test_page_context.h"
#include "providers/app_state_cells.h"
#include "providers/derived_cells.h"
#include "providers/settings_cells.h"

using namespace tovra;
using namespace tovra::pages::home;
using namespace tovra::test;
using namespace std::chrono_literals;

namespace {

const QString refusedText = u"代理服务启动失败，请稍后重试"_s;

class ConnectControlTest : public SetupActionTest {
protected:
    // Bounds in the same order as the real ones (TUN start longest).
    static ConnectLimits shortBounds() { return {2500ms, 500ms, 500ms, 2000ms}; }

    void start(bool tun, ConnectLimits limits = shortBounds())
    {
        // A TUN start asks for the helper service; installing it here would
        // leave a real service on the shared helper port after the test.
        qputenv("TOVRA_ELEVATION", "decline");
        make(1);
        cells->set(initProvider(), true);
        cells->update(patchClashConfigProvider(),
                      [tun](const PatchClashConfig& c) { return c.copyWithTun([tun](Tun& t) { t.enable = tun; }); });
        ConnectControl::Hooks hooks;
        hooks.mounted = [this] { return shown; };
        hooks.openStore = [this] { ++storeOpened; };
        hooks.refreshProfile = [this]() -> QCoro::Task<bool> {
            ++refreshes;
            return [](bool ok) -> QCoro::Task<bool> { co_return ok; }(refreshGives);
        };
        // The run's profile control on the road's cells, as the page's
        // context hands it.
        profiles = std::make_unique<pages::shell::RunProfileControl>(*cells);
        hooks.changeStatus = [this](bool on) { return on ? profiles->startProxy() : profiles->stopProxy(); };
        control = std::make_unique<ConnectControl>(cells.get(), hooks, limits);
        context.adopt(*control);
    }
    void connectNow() { runTask(cells->notifier(setupActionProvider()).updateStatus(true)); }
    bool tunOn() { return cells->read(patchClashConfigProvider()).tun.enable; }
    bool started() { return cells->read(isStartProvider()); }
    // Lets the work a time-out left running end before the core goes.
    void settle(const QString& lastMethod)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return methods().contains(lastMethod); }, 20000));
        QTest::qWait(2000);
    }
    void TearDown() override
    {
        control.reset();
        profiles.reset();
        qunsetenv("TOVRA_ELEVATION");
        SetupActionTest::TearDown();
    }

    // The page's context, with the run's frame: messages reach `queue`.
    TestPageContext context;
    std::unique_ptr<pages::shell::RunProfileControl> profiles;
    std::unique_ptr<ConnectControl> control;
    bool shown = true;
    bool refreshGives = true;
    int storeOpened = 0;
    int refreshes = 0;
};

} // namespace

TEST(ConnectLimitsTest, TheBoundFollowsTheTargetAndTun)
{
    struct Case {
        bool target;
        bool tun;
        std::chrono::milliseconds limit;
    } cases[] = {{true, true, 35s}, {true, false, 22s}, {false, true, 12s}, {false, false, 12s}};
    for (const auto& c : cases)
        EXPECT_EQ(connectionTimeLimit(c.target, c.tun), c.limit) << c.target << c.tun;
    EXPECT_EQ(ConnectLimits{}.stopAfterTimeout, 8s);
}

TEST_F(ConnectControlTest, AStartThatRunsOutOfTimeIsReportedAndStopped)
{
    // The listener answers after 1.2 s: longer than a plain start may wait,
    // shorter than a TUN start may.
    struct Case {
        bool tun;
        ConnectLimits limits;
        std::optional<QString> shown;
        bool tunAfter;
    } cases[] = {
        {false, shortBounds(), connect_texts::startTimedOut, false},
        {true, {500ms, 500ms, 500ms, 2000ms}, connect_texts::tunStartTimedOut, false},
        {true, shortBounds(), std::nullopt, true},
    };
    qputenv("TOVRA_FAKE_CORE_DELAYS", R"({"startListener": 1200})");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tun);
        start(c.tun, c.limits);
        cells->set(realTunEnableProvider(), c.tun);
        runTask(control->setConnectionState(true));
        if (c.shown) {
            EXPECT_EQ(queue.shown, QStringList{*c.shown});
            // The stop of the time-out runs after the late start.
            settle(u"stopListener"_s);
            EXPECT_FALSE(started());
            EXPECT_FALSE(cells->read(realTunEnableProvider()));
        } else {
            EXPECT_TRUE(queue.shown.isEmpty()) << queue.shown.join(u'|').toStdString();
            EXPECT_TRUE(started());
            EXPECT_FALSE(methods().contains(u"stopListener"_s));
        }
        EXPECT_EQ(tunOn(), c.tunAfter);
        control.reset();
        end();
    }
}

TEST_F(ConnectControlTest, AStopThatRunsOutOfTimeOnlySaysSo)
{
    qputenv("TOVRA_FAKE_CORE_DELAYS", R"({"stopListener": 1200})");
    // Connected without TUN (a TUN start would ask for the helper service);
    // TUN is switched on in the settings afterwards, and a stop keeps it.
    start(false);
    connectNow();
    ASSERT_TRUE(started());
    cells->update(patchClashConfigProvider(),
                  [](const PatchClashConfig& c) { return c.copyWithTun([](Tun& t) { t.enable = true; }); });
    queue.shown.clear();
    runTask(control->setConnectionState(false));
    EXPECT_EQ(queue.shown, QStringList{connect_texts::stopTimedOut});
    EXPECT_TRUE(tunOn());
    settle(u"stopListener"_s);
    EXPECT_EQ(sent("stopListener").size(), 1); // no second stop
}

TEST_F(ConnectControlTest, AFailedStartTurnsTunOffOnlyWhenTunWasOn)
{
    qputenv("TOVRA_FAKE_CORE_ANSWERS", R"({"startListener": false})");
    for (const bool tun : {true, false}) {
        SCOPED_TRACE(tun);
        start(tun);
        runTask(control->setConnectionState(true));
        EXPECT_EQ(queue.shown, QStringList{tun ? connect_texts::tunStartFailed : refusedText});
        EXPECT_FALSE(tunOn());
        EXPECT_FALSE(started());
        // Everything else of the TUN section stays.
        EXPECT_EQ(cells->read(patchClashConfigProvider()).tun.device, u"tovra"_s);
        control.reset();
        end();
    }
}

TEST_F(ConnectControlTest, NothingIsReportedOnceThePageIsGone)
{
    qputenv("TOVRA_FAKE_CORE_ANSWERS", R"({"startListener": false})");
    start(true);
    shown = false;
    runTask(control->setConnectionState(true));
    EXPECT_TRUE(queue.shown.isEmpty());
    EXPECT_TRUE(tunOn()); // no rollback either
    control.reset();
    end();

    qunsetenv("TOVRA_FAKE_CORE_ANSWERS");
    qputenv("TOVRA_FAKE_CORE_DELAYS", R"({"startListener": 1200})");
    start(false);
    shown = false;
    runTask(control->setConnectionState(true));
    EXPECT_TRUE(queue.shown.isEmpty());
    settle(u"startListener"_s);
    EXPECT_FALSE(methods().contains(u"stopListener"_s)); // no stop started
}

TEST_F(ConnectControlTest, ThePressChecksPlanAndNodesBeforeConnecting)
{
    struct Case {
        bool active;
        bool hasNodes;
        bool refreshGives;
        QStringList shown;
        int storeOpened;
        int refreshes;
        bool startedAfter;
    } cases[] = {
        {false, true, true, {connect_texts::buyFirst}, 1, 0, false},
        {true, false, false, {connect_texts::refreshingNodes}, 0, 1, false},
        {true, false, true, {connect_texts::refreshingNodes}, 0, 1, true},
        {true, true, true, {}, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.join(u' ').toStdString());
        start(false);
        refreshGives = c.refreshGives;
        storeOpened = refreshes = 0;
        runTask(control->handleConnectPressed(c.active, c.hasNodes));
        EXPECT_EQ(queue.shown, c.shown);
        EXPECT_EQ(storeOpened, c.storeOpened);
        EXPECT_EQ(refreshes, c.refreshes);
        EXPECT_EQ(started(), c.startedAfter);
        control.reset();
        end();
    }
}

TEST_F(ConnectControlTest, ARunningProxyIsStoppedEvenWithoutAPlan)
{
    start(false);
    connectNow();
    ASSERT_TRUE(started());
    runTask(control->handleConnectPressed(false, false));
    EXPECT_FALSE(started());
    EXPECT_EQ(storeOpened, 0);
    EXPECT_TRUE(queue.shown.isEmpty());
}
