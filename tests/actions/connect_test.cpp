// Connecting and disconnecting against the stand-in core over the bridge.
#include "actions/common_action.h"
#include "actions/core_action.h"
#include "providers/settings_cells.h"
#include "road_fixture.h"
#include "support/child_processes.h"
#include "support/log_capture.h"
#include "support/wait_until.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>

#include <unistd.h>

using namespace tovra;
using namespace tovra::test;

namespace {

const QString refusedText = u"代理服务启动失败，请稍后重试"_s;

// The running processes of the core executable whose parent is this process.
int coreChildren() { return childProcesses(QFileInfo(appPath().corePath()).canonicalFilePath(), ::getpid()); }

class ConnectTest : public SetupActionTest {
protected:
    SetupAction& setup() { return cells->notifier(setupActionProvider()); }
    CoreAction& coreAction() { return cells->notifier(coreActionProvider()); }
    std::optional<qint64> runTime() { return cells->read(runTimeProvider()); }
    // The run-time timers ticking now.
    int runTimers()
    {
        int n = 0;
        for (QTimer* t : setup().context()->findChildren<QTimer*>())
            n += t->isActive() && t->interval() == 1000;
        return n;
    }
    static QString failureText(std::exception_ptr error) { return errorText(error); }
};

} // namespace

TEST_F(ConnectTest, WithoutACoreTheRoadStartsItAsAChildAndAppliesBeforeListening)
{
    // The configuration's reply comes late, the listener's at once.
    qputenv("TOVRA_FAKE_CORE_DELAYS", R"({"setupConfig": 1300})");
    make(1, false);
    ASSERT_FALSE(controller->isCompleted());

    QObject owner;
    QList<std::optional<qint64>> published;
    cells->listen(runTimeProvider(), &owner, [&](const std::optional<qint64>& v) { published.append(v); });
    auto connecting = setup().updateStatus(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return methods().contains(u"startListener"_s); }, 20000));
    EXPECT_EQ(coreChildren(), 1);
    EXPECT_EQ(cells->read(coreStatusProvider()), CoreStatus::connected);
    // Started, at 0, before the configuration went out; its reply is still
    // on its way.
    ASSERT_FALSE(published.isEmpty());
    EXPECT_EQ(published.first(), qint64(0));
    EXPECT_FALSE(methods().contains(u"getProxies"_s));
    runTask(std::move(connecting));

    const QStringList order = methods();
    EXPECT_LT(order.indexOf(u"initClash"_s), order.indexOf(u"setupConfig"_s));
    EXPECT_LT(order.indexOf(u"setupConfig"_s), order.indexOf(u"startListener"_s));
    EXPECT_EQ(sent("setupConfig").size(), 1);
    EXPECT_FALSE(cells->read(groupsProvider()).isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return runTime().value_or(0) >= 1000; }, 20000));
    EXPECT_FALSE(globalState().startupPending);

    // A second start on the running core: one timer still.
    cells->set(initProvider(), true);
    runTask(setup().updateStatus(true));
    EXPECT_EQ(runTimers(), 1);
    EXPECT_EQ(coreChildren(), 1);
    EXPECT_TRUE(queue.shown.isEmpty());
}

TEST_F(ConnectTest, DisconnectStopsTheListenerAndClearsTheRunAlsoWhenStopped)
{
    for (const bool startedFirst : {false, true}) {
        SCOPED_TRACE(startedFirst);
        make(1);
        if (startedFirst) {
            cells->set(initProvider(), true);
            runTask(setup().updateStatus(true));
            ASSERT_TRUE(runTime());
        }
        cells->notifier(trafficsProvider()).addTraffic(Traffic{1, 2});
        cells->set(totalTrafficProvider(), Traffic{5, 6});
        const qint64 before = checkIpNum();
        const qsizetype stops = sent("stopListener").size();

        runTask(setup().updateStatus(false));
        EXPECT_EQ(sent("stopListener").size(), stops + 1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return methods().contains(u"resetTraffic"_s); }, 20000));
        EXPECT_TRUE(cells->read(trafficsProvider()).list().isEmpty());
        EXPECT_EQ(cells->read(totalTrafficProvider()), Traffic{});
        EXPECT_FALSE(runTime());
        EXPECT_EQ(checkIpNum(), before + 1);
        EXPECT_EQ(runTimers(), 0);
        EXPECT_FALSE(setup().isStart());
        end();
    }
}

TEST_F(ConnectTest, NothingIsSentWhenTheCoreOrTheProfileIsNotReady)
{
    // A connected core before start-up has finished.
    make(1);
    qsizetype seen = recordedRequests().size();
    runTask(setup().updateStatus(true));
    QTest::qWait(800); // past the debounced apply a start would arm
    EXPECT_EQ(recordedRequests().size(), seen);
    EXPECT_FALSE(runTime());
    end();

    // The runtime profile without its configuration in memory.
    make(5);
    seen = recordedRequests().size();
    runTask(setup().updateStatus(true, true));
    EXPECT_EQ(recordedRequests().size(), seen);
    EXPECT_FALSE(runTime());
    EXPECT_TRUE(queue.shown.isEmpty());
    EXPECT_TRUE(globalState().startupPending);
}

TEST_F(ConnectTest, TheSameStartFailureNotifiesOnceAndAGoodStartClearsIt)
{
    serviceLimits.connect = std::chrono::milliseconds(800);
    qputenv("TOVRA_FAKE_CORE_SCENARIO", "exit");
    make(1, false);
    CoreStartFailureNotifier& failure = windowsCoreStartFailureNotifier();
    failure.setValue(std::nullopt);
    QSignalSpy changes(&failure, &CoreStartFailureNotifier::changed);

    EXPECT_FALSE(runTask(coreAction().connectCore()));
    EXPECT_EQ(cells->read(coreStatusProvider()), CoreStatus::disconnected);
    ASSERT_TRUE(failure.value());
    EXPECT_FALSE(failure.value()->isEmpty());
    EXPECT_FALSE(runTask(coreAction().connectCore()));
    EXPECT_EQ(changes.count(), 1);

    qunsetenv("TOVRA_FAKE_CORE_SCENARIO");
    EXPECT_TRUE(runTask(coreAction().connectCore()));
    EXPECT_EQ(cells->read(coreStatusProvider()), CoreStatus::connected);
    EXPECT_FALSE(failure.value());
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(ConnectTest, ASocketPathTooLongForTheSystemIsToldAtOnceRatherThanWaitedOut)
{
    // A runtime folder so deep that the core's socket cannot be named in a
    // socket address; no core could ever connect. The folder comes from
    // TOVRA_IPC_DIR when set (as the demo sets it), else from
    // XDG_RUNTIME_DIR: the user is told to shorten the one that decided.
    const QByteArray keptIpc = qgetenv("TOVRA_IPC_DIR");
    const QByteArray keptRuntime = qgetenv("XDG_RUNTIME_DIR");
    const auto restore = qScopeGuard([&] {
        qputenv("TOVRA_IPC_DIR", keptIpc);
        qputenv("XDG_RUNTIME_DIR", keptRuntime);
    });
    QTemporaryDir root;
    const QString deep = root.filePath(QString(100, u'd'));
    const struct {
        const char* decides;
        const char* other;
        QString socketFolder;
    } cases[] = {
        {"TOVRA_IPC_DIR", "XDG_RUNTIME_DIR", deep},
        {"XDG_RUNTIME_DIR", "TOVRA_IPC_DIR", deep + u"/tovra-ipc"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.decides);
        qputenv(c.decides, deep.toUtf8());
        // The other is empty when the runtime folder decides, and short (as
        // a real runtime folder is) when the demo's folder does.
        qputenv(c.other, qstrcmp(c.other, "TOVRA_IPC_DIR") == 0 ? QByteArray() : root.path().toUtf8());
        // Far beyond the wait below: only a start that gives up at once ends
        // within it.
        serviceLimits.connect = std::chrono::hours(2);
        LogCapture log;
        make(1, false);
        CoreStartFailureNotifier& failure = windowsCoreStartFailureNotifier();
        failure.setValue(std::nullopt);

        std::optional<bool> connected;
        auto connecting = [](CoreAction& action, std::optional<bool>& out) -> QCoro::Task<void> {
            out = co_await action.connectCore();
        }(coreAction(), connected);
        ASSERT_TRUE(waitUntil([&] { return connected.has_value(); })) << "the start waited for a core";
        EXPECT_FALSE(*connected);
        EXPECT_EQ(cells->read(coreStatusProvider()), CoreStatus::disconnected);
        EXPECT_EQ(coreChildren(), 0);
        // The user is told why and what to do; so is the log.
        ASSERT_TRUE(failure.value());
        const QString told = *failure.value();
        EXPECT_TRUE(told.startsWith(u"核心通信通道无法建立：本地套接字路径超出系统上限"_s)) << told.toStdString();
        EXPECT_TRUE(told.contains(c.socketFolder)) << told.toStdString();
        EXPECT_TRUE(told.contains(u"请将 %1 设为较短的目录"_s.arg(QLatin1StringView(c.decides)))) << told.toStdString();
        EXPECT_FALSE(told.contains(QLatin1StringView(c.other))) << told.toStdString();
        EXPECT_EQ(
            log.count(u"Core not started: its pipe server could not start: socket path too long: "_s + c.socketFolder),
            1)
            << log.lines.join(u'\n').toStdString();
        failure.setValue(std::nullopt);
        end();
    }
}

TEST_F(ConnectTest, AConnectThatSucceedsAtOnceStillTakesThreeHundredMilliseconds)
{
    // The core runs already, so the start answers at once; the connecting
    // state is held for the full 300 ms every time, never a little less.
    make(1);
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer took;
        took.start();
        EXPECT_TRUE(runTask(coreAction().connectCore()));
        EXPECT_GE(took.elapsed(), 300) << "round " << round;
    }
}

TEST_F(ConnectTest, ARefusedListenerLeavesTheProxyStopped)
{
    qputenv("TOVRA_FAKE_CORE_ANSWERS", R"({"startListener": false})");
    // A connect on the running core: the caller gets the text.
    make(1);
    cells->set(initProvider(), true);
    std::exception_ptr error;
    try {
        runTask(setup().updateStatus(true));
    } catch (...) {
        error = std::current_exception();
    }
    ASSERT_TRUE(error);
    EXPECT_EQ(failureText(error), refusedText);
    EXPECT_FALSE(runTime());
    EXPECT_EQ(methods().lastIndexOf(u"stopListener"_s), methods().size() - 1);
    end();

    // The start-up path: shown, and never started.
    make(1);
    runTask(setup().updateStatus(true, true));
    EXPECT_EQ(queue.shown, QStringList{refusedText});
    EXPECT_FALSE(runTime());
    EXPECT_EQ(runTimers(), 0);
    EXPECT_EQ(sent("setupConfig").size(), 1);
}

TEST_F(ConnectTest, ADisconnectAskedDuringASlowConnectRunsAfterIt)
{
    qputenv("TOVRA_FAKE_CORE_DELAYS", R"({"setupConfig": 1200})");
    make(1);
    auto connecting = setup().updateStatus(true, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return methods().contains(u"startListener"_s); }, 20000));
    auto disconnecting = setup().updateStatus(false);
    QTest::qWait(300);
    EXPECT_FALSE(methods().contains(u"stopListener"_s)); // waits its turn
    runTask(std::move(connecting));
    runTask(std::move(disconnecting));

    EXPECT_FALSE(runTime());
    EXPECT_EQ(runTimers(), 0);
    EXPECT_GT(methods().lastIndexOf(u"stopListener"_s), methods().lastIndexOf(u"startListener"_s));
    QTest::qWait(1200); // no tick brings the run time back
    EXPECT_FALSE(runTime());
}

TEST_F(ConnectTest, StartUpStartsOrOnlyAppliesByTheSetting)
{
    for (const bool autoRun : {false, true}) {
        SCOPED_TRACE(autoRun);
        Config config;
        config.appSettingProps.autoRun = autoRun;
        make(1, true, config);
        runTask(setup().initStatus());
        EXPECT_EQ(sent("setupConfig").size(), 1);
        EXPECT_EQ(methods().contains(u"startListener"_s), autoRun);
        EXPECT_EQ(runTime().has_value(), autoRun);
        // A start clears the start-up flag: start-up's decision is not
        // taken again.
        EXPECT_EQ(globalState().startupPending, !autoRun);
        runTask(setup().initStatus());
        EXPECT_EQ(sent("setupConfig").size(), autoRun ? 1 : 2);
        end();
    }
}

TEST_F(ConnectTest, TheStartToggleAndTheTrafficRefresh)
{
    Config config;
    config.appSettingProps.onlyStatisticsProxy = true;
    make(1, true, config);
    cells->set(initProvider(), true);
    CommonAction& common = cells->notifier(commonActionProvider());

    runTask(common.updateTraffic());
    ASSERT_EQ(sent("getTraffic").size(), 1);
    EXPECT_EQ(sent("getTraffic")[0], Json(true));
    EXPECT_EQ(sent("getTotalTraffic")[0], Json(true));
    EXPECT_EQ(cells->read(trafficsProvider()).list(), QList<Traffic>{(Traffic{100, 200})});
    EXPECT_EQ(cells->read(totalTrafficProvider()), (Traffic{100, 200}));

    common.updateStart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return runTime().has_value(); }, 20000));
    common.updateStart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !runTime().has_value(); }, 20000));
    EXPECT_EQ(sent("startListener").size(), 1);
    EXPECT_EQ(sent("stopListener").size(), 1);
    common.updateRunTime();
    EXPECT_FALSE(runTime());
}
