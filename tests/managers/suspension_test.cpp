// Suspension on an excluded Wi-Fi network, end to end: the connectivity
// manager with a scripted Wi-Fi source, the system proxy, the app-state
// manager and the stand-in core over the bridge.
#include "actions/road_fixture.h"
#include "common/debouncer.h"
#include "managers/app_state_manager.h"
#include "managers/connectivity_manager.h"
#include "managers/proxy_manager.h"
#include "platform/desktop/desktop_objects.h"
#include "platform/main_window/render.h"
#include "providers/derived_cells.h"
#include "providers/desktop_cells.h"
#include "providers/settings_cells.h"

#include <QElapsedTimer>

using namespace tovra;
using namespace tovra::test;

namespace {

// Runs the three managers on one container, so a change of network passes from the connectivity
// manager through the cells to the system proxy and to the core's listener. The proxy's calls are
// read from the journal, the listener's from what was sent to the core.
class SuspensionTest : public SetupActionTest {
protected:
    // Connected with the system proxy on and "Cafe" excluded; the computer
    // on Ethernet.
    void start(bool connected)
    {
        Config config;
        config.networkProps.systemProxy = true;
        // The container gets a pointer to the member objects, so the proxy can still be put into
        // it afterwards, but before the proxy manager is built.
        make(1, true, config, {CellOverride::value(desktopObjectsProvider(), &objects)});
        objects.setProxy(&proxy);
        cells->set(excludeSSIDsProvider(), QList<QString>{u"Cafe"_s});
        proxyManager = std::make_unique<ProxyManager>(*cells);
        appState = std::make_unique<AppStateManager>(*cells, render, frames, std::function<void()>{});
        connectivity = std::make_unique<ConnectivityManager>(
            *cells, [](const QStringList&) {},
            [this]() -> QCoro::Task<std::optional<QString>> {
                std::optional<QString> answer = ssid;
                co_return answer;
            });
        // Puts the computer on Ethernet before connecting, so the connection starts without
        // suspension.
        join(std::nullopt);
        if (connected) {
            cells->set(initProvider(), true);
            // Counted before connecting, so the wait below needs a set-up sent after this point.
            const qsizetype applied = sent("setupConfig").size();
            runTask(cells->notifier(setupActionProvider()).updateStatus(true));
            ASSERT_TRUE(cells->read(isStartProvider()));
            // The connect applies the profile once more, a while later, and
            // that asks for an IP check of its own: let it pass first.
            const qint64 checks = checkIpNum();
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return sent("setupConfig").size() > applied && checkIpNum() > checks; }, 20000));
        }
        // The proxy's updates run asynchronously; once it is idle, the journal is complete and the
        // cases can compare with it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !proxyManager->busy(); }, 20000));
    }
    void TearDown() override
    {
        // The source of network changes goes first, so nothing new reaches the others. The proxy
        // manager then gets up to 3 s to finish a running update, and the result is ignored
        // because the clean-up has to go on either way.
        connectivity.reset();
        appState.reset();
        if (proxyManager)
            (void)QTest::qWaitFor([&] { return !proxyManager->busy(); }, 3000);
        proxyManager.reset();
        SetupActionTest::TearDown();
    }
    // The computer joins the Wi-Fi network (none: Ethernet).
    void join(std::optional<QString> network)
    {
        // Set before the notification, because the manager asks the Wi-Fi source for the name in
        // response to it.
        ssid = network;
        connectivity->connectivityChanged(network ? QStringList{ConnectivityManager::wifi}
                                                  : QStringList{u"ethernet"_s});
    }
    // Counts both calls together, so a call of the wrong kind is noticed as well as a surplus one.
    qsizetype listenerCalls() const { return sent("stopListener").size() + sent("startListener").size(); }

    std::optional<QString> ssid;
    QStringList journal;
    // The journal is declared before the proxy that writes to it, and the proxy and objects before
    // the managers that use them. Members are destroyed in reverse, so each outlives its users.
    FakeProxy proxy{&journal};
    platform::DesktopObjects objects;
    platform::Render render{nullptr};
    std::unique_ptr<ProxyManager> proxyManager;
    std::unique_ptr<AppStateManager> appState;
    std::unique_ptr<ConnectivityManager> connectivity;
};

} // namespace

TEST_F(SuspensionTest, JoiningAnExcludedNetworkWhileConnectedClearsTheProxyThenStopsTheListener)
{
    start(true);
    ASSERT_EQ(journal.last(), u"proxy.start 7899 "_s + cells->read(networkSettingProvider()).bypassDomain.join(u';'));

    // The second round starts where the first ended: joining Cafe suspends, then going back to
    // Ethernet lifts the suspension. The counts are taken anew in each round.
    for (const bool joining : {true, false}) {
        SCOPED_TRACE(joining);
        const qsizetype stops = sent("stopListener").size();
        const qsizetype starts = sent("startListener").size();
        const qint64 checks = checkIpNum();
        QElapsedTimer sinceChange;
        sinceChange.start();
        join(joining ? std::optional<QString>(u"Cafe"_s) : std::nullopt);

        // The system proxy follows at once; the listener 600 ms later.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !proxyManager->busy(); }, 20000));
        EXPECT_TRUE(journal.last().startsWith(joining ? u"proxy.stop"_s : u"proxy.start 7899"_s));
        // The proxy has already answered and the listener has not been called, which checks the
        // order of the two.
        EXPECT_EQ(listenerCalls(), stops + starts);
        const char* expected = joining ? "stopListener" : "startListener";
        ASSERT_TRUE(QTest::qWaitFor([&] { return listenerCalls() > stops + starts; }, 20000));
        // 600 ms less the 5 % by which a coarse timer may fire early is 570 ms. The clock was
        // started before the change, so it cannot read too little.
        EXPECT_GE(sinceChange.elapsed(), 570);
        EXPECT_EQ(sent(expected).size(), (joining ? stops : starts) + 1);
        // With exactly one more call in total, and that one of the expected kind, the opposite
        // call cannot have been sent.
        EXPECT_EQ(listenerCalls(), stops + starts + 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return checkIpNum() == checks + 1; }, 20000));
        EXPECT_TRUE(cells->read(isStartProvider())) << "suspension does not disconnect";
    }
}

TEST_F(SuspensionTest, ChangesWithin600MsMakeOneCallWithTheLastValue)
{
    start(true);
    const qsizetype stops = sent("stopListener").size();
    const qsizetype starts = sent("startListener").size();
    const qint64 checks = checkIpNum();

    // Suspension goes on, off and on again within the delay. It ends on, unlike at the start, so
    // one stopListener is due and no startListener.
    join(u"Cafe"_s);
    join(u"Home"_s);
    join(u"Cafe"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listenerCalls() > stops + starts; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return checkIpNum() == checks + 1; }, 20000));
    // Nothing is left waiting, so no further listener call can come from these three changes and
    // the counts below are final.
    EXPECT_FALSE(debouncer().isPending(FunctionTag::suspend));
    EXPECT_EQ(sent("stopListener").size(), stops + 1);
    EXPECT_EQ(sent("startListener").size(), starts);
    EXPECT_EQ(checkIpNum(), checks + 1);
}

TEST_F(SuspensionTest, NotConnectedJoiningAnExcludedNetworkDoesNothingHere)
{
    start(false);
    // start() has waited for the proxy to be idle, so the clearing done at the beginning is
    // already in this copy.
    const QStringList before = journal;
    const qint64 checks = checkIpNum();
    const qsizetype calls = listenerCalls();
    join(u"Cafe"_s);
    // The network does count as excluded, so the silence checked below comes from not being
    // connected. As no delayed call is pending, the case need not wait out the 600 ms.
    EXPECT_TRUE(cells->read(suspendProvider()));
    EXPECT_FALSE(debouncer().isPending(FunctionTag::suspend));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !proxyManager->busy(); }, 20000));
    EXPECT_EQ(journal, before) << "the system proxy stays cleared";
    EXPECT_EQ(listenerCalls(), calls);
    EXPECT_EQ(checkIpNum(), checks);
}
