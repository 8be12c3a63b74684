// The system proxy follows the proxy state one update at a time; the
// connectivity manager keeps the Wi-Fi name, which suspends the proxy on an
// excluded network.
#include "desktop_fixture.h"

#include "managers/connectivity_manager.h"
#include "managers/proxy_manager.h"
#include "providers/settings_cells.h"

#include <QTimer>

#include <QCoro/QCoroTimer>

#include <chrono>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tovra::test {
namespace {

// A system proxy that notes each call when it starts and when it answers,
// answers after a delay, and answers false or throws when told.
class ScriptedProxy final : public platform::Proxy {
public:
    QCoro::Task<std::optional<bool>> startProxy(int port, QStringList bypassDomains) override
    {
        auto answering = answer(u"StartProxy %1 %2"_s.arg(port).arg(bypassDomains.join(u',')));
        co_return co_await answering;
    }
    QCoro::Task<std::optional<bool>> stopProxy() override
    {
        auto answering = answer(u"StopProxy"_s);
        co_return co_await answering;
    }

    QStringList calls;
    QStringList answered;
    std::chrono::milliseconds delay{0};
    std::optional<bool> reply = true;
    bool throws = false;

private:
    QCoro::Task<std::optional<bool>> answer(QString call)
    {
        calls.append(call);
        if (delay.count() > 0) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(delay);
            co_await timer;
        }
        answered.append(call);
        if (throws)
            throw std::runtime_error("channel closed");
        co_return reply;
    }
};

class ProxyManagerTest : public DesktopFixture {
protected:
    void start(Config config = {})
    {
        make(config);
        objects.setProxy(&proxy);
        manager = std::make_unique<ProxyManager>(*cells);
    }
    void TearDown() override
    {
        waitFor([this] { return !manager || !manager->busy(); });
        connectivity.reset();
        manager.reset();
        DesktopFixture::TearDown();
    }
    static Config withBypass(bool systemProxy)
    {
        Config config;
        config.networkProps.systemProxy = systemProxy;
        config.networkProps.bypassDomain = {u"localhost"_s, u"*.lan"_s};
        return config;
    }

    ScriptedProxy proxy;
    std::unique_ptr<ProxyManager> manager;
    std::unique_ptr<ConnectivityManager> connectivity;
};

TEST_F(ProxyManagerTest, FollowsTheConnectionAndTheSwitch)
{
    start(withBypass(true));
    // The first state clears a proxy left by an earlier run.
    EXPECT_EQ(proxy.calls, QStringList{u"StopProxy"_s});

    connect();
    EXPECT_EQ(proxy.calls.last(), u"StartProxy 7890 localhost,*.lan"_s);

    cells->update(networkSettingProvider(), [](NetworkProps props) {
        props.bypassDomain = {u"example.test"_s};
        return props;
    });
    EXPECT_EQ(proxy.calls.last(), u"StartProxy 7890 example.test"_s);

    cells->update(networkSettingProvider(), [](NetworkProps props) {
        props.systemProxy = false;
        return props;
    });
    EXPECT_EQ(proxy.calls.last(), u"StopProxy"_s);
    EXPECT_EQ(proxy.calls.size(), 4);

    // A change the proxy state does not see sends nothing.
    cells->update(appSettingProvider(), [](AppSettingProps props) {
        props.autoLaunch = !props.autoLaunch;
        return props;
    });
    EXPECT_EQ(proxy.calls.size(), 4);
}

TEST_F(ProxyManagerTest, UpdatesRunOneAfterAnotherInOrder)
{
    proxy.delay = 200ms;
    start(withBypass(true));
    connect();
    disconnect();
    // Only the first call is on its way; the others wait for its answer.
    EXPECT_EQ(proxy.calls, QStringList{u"StopProxy"_s});
    ASSERT_TRUE(waitFor([this] { return proxy.answered.size() == 3; }));
    const QStringList order{u"StopProxy"_s, u"StartProxy 7890 localhost,*.lan"_s, u"StopProxy"_s};
    EXPECT_EQ(proxy.calls, order);
    EXPECT_EQ(proxy.answered, order);
    EXPECT_TRUE(waitFor([this] { return !manager->busy(); }));
}

TEST_F(ProxyManagerTest, FailuresAreLoggedAndLaterStepsRun)
{
    struct Case {
        const char* name;
        std::optional<bool> reply;
        bool throws;
        QString warning;
    };
    const Case cases[] = {
        {"false", false, false, u"update system proxy failed"_s},
        {"throw", true, true, u"update system proxy failed: channel closed"_s},
        {"none", std::nullopt, false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        proxy = {};
        proxy.reply = c.reply;
        proxy.throws = c.throws;
        start(withBypass(true));
        connect();
        ASSERT_TRUE(waitFor([this] { return !manager->busy(); }));
        EXPECT_EQ(proxy.calls.size(), 2) << "the later step ran";
        if (c.warning.isEmpty())
            EXPECT_TRUE(logged(u"update system proxy failed"_s).isEmpty());
        else
            EXPECT_EQ(logged(c.warning).size(), 2);
        EXPECT_TRUE(cells->read(networkSettingProvider()).systemProxy) << "no setting changes";
        manager.reset();
    }
}

TEST_F(ProxyManagerTest, ExcludedWifiSuspendsTheSystemProxyWhileConnected)
{
    Config config = withBypass(true);
    config.networkProps.systemProxy = true;
    std::optional<QString> ssid = u"Cafe"_s;
    QList<QStringList> events;
    start(config);
    cells->set(excludeSSIDsProvider(), QList<QString>{u"Cafe"_s});
    connectivity = std::make_unique<ConnectivityManager>(
        *cells, [&events](const QStringList& kinds) { events.append(kinds); },
        [&ssid]() -> QCoro::Task<std::optional<QString>> {
            // A copy: g++ 12 moves from a captured reference in co_return.
            std::optional<QString> answer = ssid;
            co_return answer;
        });

    // Not connected: the Wi-Fi name is kept, the proxy stays cleared.
    connectivity->connectivityChanged({ConnectivityManager::wifi});
    EXPECT_EQ(cells->read(currentSSIDProvider()), ssid);
    EXPECT_EQ(proxy.calls, QStringList{u"StopProxy"_s});
    EXPECT_EQ(events.size(), 1);
    EXPECT_EQ(logged(u"Wi-fi SSID: Cafe "_s).size(), 1);

    // Connected on the excluded network: still suspended, nothing sent.
    connect();
    EXPECT_EQ(proxy.calls.size(), 1);

    // Leaving for Ethernet: the name goes, the proxy is set.
    connectivity->connectivityChanged({u"ethernet"_s});
    EXPECT_EQ(cells->read(currentSSIDProvider()), std::nullopt);
    EXPECT_EQ(proxy.calls.last(), u"StartProxy 7890 localhost,*.lan"_s);

    // Joining it again while connected: cleared.
    connectivity->connectivityChanged({ConnectivityManager::wifi, u"vpn"_s});
    EXPECT_EQ(proxy.calls.last(), u"StopProxy"_s);
    EXPECT_EQ(events.last(), (QStringList{ConnectivityManager::wifi, u"vpn"_s}));
}

TEST_F(ProxyManagerTest, FailingSsidKeepsTheCellAndTheCallbackRuns)
{
    start();
    cells->set(currentSSIDProvider(), std::optional<QString>(u"Home"_s));
    int calls = 0;
    connectivity = std::make_unique<ConnectivityManager>(
        *cells, [&calls](const QStringList&) { ++calls; },
        []() -> QCoro::Task<std::optional<QString>> {
            throw std::runtime_error("no bus");
            co_return std::nullopt;
        });
    connectivity->connectivityChanged({ConnectivityManager::wifi});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cells->read(currentSSIDProvider()), std::optional<QString>(u"Home"_s));
    EXPECT_TRUE(logged(u"Wi-fi SSID"_s).isEmpty());
}

} // namespace
} // namespace tovra::test
