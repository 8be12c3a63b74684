/*
 * Checks what the system action does to the desktop objects, the settings and the process when the
 * client exits, hides, flips a setting or refreshes the tray or the local address. A case usually
 * calls make(), which builds a state container over fakes, then runs an action and reads the
 * journal that the tray, window and proxy share. The end of the process is only recorded, except
 * in the last case, where a forked child really ends. A fake set to hang suspends the action until
 * it is released, so cases release it before they wait for the task.
 */
#include "actions/app_container.h"
#include "actions/store_action.h"
#include "actions/system_action.h"
#include "common/preferences_store.h"
#include "core/core_fixture.h"
#include "platform/desktop/desktop_objects.h"
#include "preferences/preferences.h"
#include "providers/app_state_cells.h"
#include "providers/derived_cells.h"
#include "providers/desktop_cells.h"
#include "providers/global_state.h"
#include "providers/service_cells.h"
#include "providers/settings_cells.h"
#include "support/fake_desktop.h"
#include "support/fake_protected_storage.h"
#include "support/loopback_http_server.h"

#include <QElapsedTimer>
#include <QTest>

#include <mutex>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace tovra;
using namespace tovra::test;
using namespace std::chrono_literals;

namespace {

// How the process would have ended: the code and the time of each call (the
// watchdog calls from its own thread).
struct EndRecorder {
    std::mutex mutex;
    QList<std::pair<int, qint64>> calls;
    QElapsedTimer clock;

    // The clock starts here, when make() builds the overrides, and not when the exit begins. The
    // returned function keeps a pointer to the recorder, and it returns to its caller, so code
    // after the end of the process still runs in these tests.
    ProcessEnd end()
    {
        clock.start();
        return [this](int code) {
            std::lock_guard lock(mutex);
            calls.append({code, clock.elapsed()});
        };
    }
    // The lock is needed because a case polls this while the watchdog's thread may be appending.
    qsizetype count()
    {
        std::lock_guard lock(mutex);
        return calls.size();
    }
};

// The system action over a stand-in core, a helper that records its
// requests, fake desktop objects and preferences in a temporary folder.
class SystemActionTest : public CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        store = PreferencesStore::open(home.filePath(u"shared_preferences.json"_s));
        prefs = std::make_unique<Preferences>(store.get(), secrets);
        objects.setTray(&tray);
        objects.setWindow(&window);
        objects.setProxy(&proxy);
        helperServer.answer(200, {}, {});
    }
    // Hanging steps are released first and the event loop turned, so that a suspended action can
    // go on while its container still exists. The container then goes before the controller, which
    // its cells hold as a plain pointer.
    void TearDown() override
    {
        tray.release();
        window.release();
        proxy.release();
        QCoreApplication::processEvents();
        globalState().setContainer(nullptr);
        cells.reset();
        controller.reset();
        CoreFixture::TearDown();
    }

    // The overrides take plain pointers here, so a case that replaces prefs must do so before this
    // call. The core is started only on request; an empty text from preload() means that it came
    // up.
    void make(Config config = {}, bool withCore = false)
    {
        controller = std::make_unique<CoreController>(makeService(shortLimits(), helperServer.baseUrl()));
        if (withCore) {
            ASSERT_EQ(runTask(controller->preload()), QString());
        }
        QList<CellOverride> extra{
            CellOverride::value(preferencesProvider(), prefs.get()),
            CellOverride::value(desktopObjectsProvider(), &objects),
            CellOverride::value(processEndProvider(), ended.end()),
            CellOverride::value(localIpSourceProvider(), LocalIpSource([this] { return localIp; })),
            CellOverride::value(coreControllerProvider(), controller.get())};
        cells = createStateContainer(AppState{}, config, extra);
        globalState().setContainer(cells.get());
    }
    SystemAction& action() { return cells->notifier(systemActionProvider()); }
    QStringList loggedPayloads()
    {
        QStringList out;
        for (const Log& log : cells->read(logsProvider()).list())
            out.append(log.payload);
        return out;
    }

    FakeProtectedStorage secrets;
    std::unique_ptr<PreferencesStore> store;
    std::unique_ptr<Preferences> prefs;
    // Declared before the fakes, which take its address, so it also outlives them.
    QStringList journal;
    FakeTray tray{&journal};
    FakeWindow window{&journal};
    FakeProxy proxy{&journal};
    platform::DesktopObjects objects;
    LoopbackHttpServer helperServer;
    EndRecorder ended;
    // The override reads this at each call, so a case can change it after make().
    QString localIp = u"192.168.1.20"_s;
    std::unique_ptr<CoreController> controller;
    std::unique_ptr<StateContainer> cells;
};

TEST_F(SystemActionTest, ExitRunsItsStepsInOrderOnceAndEndsWithCodeZero)
{
    make({}, true);
    globalState().markAttached();
    ASSERT_TRUE(service->isCompleted()) << "the stand-in core runs";

    runTask(action().handleExit());
    EXPECT_EQ(journal, (QStringList{u"proxy.stop"_s, u"tray.destroy"_s, u"window.close"_s}));
    EXPECT_FALSE(service->isCompleted()) << "the core is gone";
    // The helper may get other requests as well, so the path is looked for in the whole list.
    bool askedHelper = false;
    for (const auto& request : helperServer.requests())
        askedHelper = askedHelper || request.path == "/stop";
    EXPECT_TRUE(askedHelper) << "the helper service is asked to stop the core too";
    EXPECT_TRUE(loggedPayloads().contains(u"[APP] exit"_s));
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.calls.front().first, 0);

    // Later calls (the tray's entry, the view's disposal, the window's own
    // close) find the exit done: nothing runs twice.
    const qsizetype requests = helperServer.requests().size();
    runTask(action().handleExit());
    runTask(action().handleBackOrExit());
    EXPECT_EQ(journal.size(), 3);
    EXPECT_EQ(helperServer.requests().size(), requests);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(loggedPayloads().count(u"[APP] exit"_s), 1);
}

TEST_F(SystemActionTest, CallsDuringTheExitWaitForItAndTheCloseNeverHidesToTheTray)
{
    Config config;
    // With this setting a close normally hides the window; an exit already under way has to win
    // over it.
    config.appSettingProps.minimizeOnExit = true;
    make(config);
    window.behaviour = FakeDesktopStep::Behaviour::hang;
    // The task runs at once as far as the hanging window step, so the journal is filled before
    // anything waits on it.
    auto first = action().handleExit();
    ASSERT_EQ(journal.back(), u"window.close"_s);
    // The window's close event and the view's disposal arrive meanwhile.
    auto closeEvent = action().handleBackOrExit();
    auto disposal = action().handleExit();
    // Not being ready shows that both calls wait for the first exit instead of returning early or
    // starting another.
    EXPECT_FALSE(closeEvent.isReady());
    EXPECT_FALSE(disposal.isReady());
    window.release();
    runTask(std::move(first));
    runTask(std::move(closeEvent));
    runTask(std::move(disposal));
    EXPECT_FALSE(journal.contains(u"window.hide"_s));
    EXPECT_EQ(ended.count(), 1);
}

TEST_F(SystemActionTest, AFailingStepSkipsTheRestButStillEnds)
{
    make();
    proxy.behaviour = FakeDesktopStep::Behaviour::fail;
    runTask(action().handleExit());
    // The tray was removed side by side; the window was not closed.
    EXPECT_EQ(journal, (QStringList{u"proxy.stop"_s, u"tray.destroy"_s}));
    // The end must come even after a failed step, or the client would run on without its tray.
    EXPECT_EQ(ended.count(), 1);
}

TEST_F(SystemActionTest, AHangingStepIsCutShortAtThreeSeconds)
{
    make();
    tray.behaviour = FakeDesktopStep::Behaviour::hang;
    // The exit stays suspended on the tray, so only the watchdog can end the process here.
    auto exiting = action().handleExit();
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 5000);
    {
        std::lock_guard lock(ended.mutex);
        EXPECT_EQ(ended.calls.front().first, 0);
        // The clock started in make(), a little before the exit, so the reading may run somewhat
        // over 3 s; the 100 ms below it are room for timer rounding.
        EXPECT_GE(ended.calls.front().second, 2900);
        EXPECT_LE(ended.calls.front().second, 3500);
    }
    // The exit is still suspended although the end was recorded; without the release the task
    // could not be run to its end.
    tray.release();
    runTask(std::move(exiting));
}

TEST_F(SystemActionTest, ThePendingSettingsSaveIsWrittenFirst)
{
    make();
    cells->update(appSettingProvider(), [](AppSettingProps p) {
        p.autoRun = true;
        return p;
    });
    // The save is only scheduled, and the exit follows at once, so the setting reaches the
    // preferences only if the exit writes the pending save itself.
    cells->notifier(storeActionProvider()).savePreferencesDebounce();
    runTask(action().handleExit());
    ASSERT_TRUE(prefs->getConfigMap());
    EXPECT_TRUE(Config::realFromJson(prefs->getConfigMap(), secrets).appSettingProps.autoRun);
}

TEST_F(SystemActionTest, ClosingTheWindow)
{
    // minimizeOnExit: the settings are saved and the window hides; no exit.
    Config config;
    config.appSettingProps.minimizeOnExit = true;
    // This value is a mark to look for in the saved settings, which are read back from the
    // preferences and not from the cells.
    config.overrideDns = true;
    make(config);
    runTask(action().handleBackOrExit());
    EXPECT_EQ(journal, QStringList{u"window.hide"_s});
    EXPECT_TRUE(Config::realFromJson(prefs->getConfigMap(), secrets).overrideDns);
    EXPECT_EQ(ended.count(), 0);
    // Hiding must not count as an exit, or the real close further down would find the exit done
    // and do nothing.
    EXPECT_FALSE(action().exiting());

    // While BackBlock is set nothing happens.
    journal.clear();
    cells->set(backBlockProvider(), true);
    runTask(action().handleBackOrExit());
    EXPECT_TRUE(journal.isEmpty());

    // Without minimizeOnExit: the exit.
    cells->set(backBlockProvider(), false);
    cells->update(appSettingProvider(), [](AppSettingProps p) {
        p.minimizeOnExit = false;
        return p;
    });
    runTask(action().handleBackOrExit());
    // The proxy and tray steps come before it, so only the last entry is compared.
    EXPECT_EQ(journal.back(), u"window.close"_s);
    EXPECT_EQ(ended.count(), 1);
}

TEST_F(SystemActionTest, ClosingWithoutAnOpenStoreStillHides)
{
    Config config;
    config.appSettingProps.minimizeOnExit = true;
    // With a null store the save before hiding has nowhere to write, and that must not keep the
    // window open.
    prefs = std::make_unique<Preferences>(nullptr, secrets);
    make(config);
    runTask(action().handleBackOrExit());
    EXPECT_EQ(journal, QStringList{u"window.hide"_s});
}

TEST_F(SystemActionTest, TogglesFlipOneFieldEach)
{
    Config config;
    // The device and the stack sit beside the flag that updateTun() flips; a toggle that rebuilt
    // the tun settings from defaults would lose them.
    config.patchClashConfig.tun.device = u"utun7"_s;
    config.patchClashConfig.tun.stack = TunStack::gvisor;
    config.appSettingProps.testUrl = u"https://t.example"_s;
    config.networkProps.systemProxy = true;
    make(config);
    const Config before = cells->read(configProvider());
    struct Case {
        const char* name;
        void (SystemAction::*toggle)();
        std::function<void(Config&)> flip;
    };
    const Case cases[] = {
        {"autoLaunch", &SystemAction::updateAutoLaunch, [](Config& c) { c.appSettingProps.autoLaunch ^= true; }},
        {"systemProxy", &SystemAction::updateSystemProxy, [](Config& c) { c.networkProps.systemProxy ^= true; }},
        {"tun", &SystemAction::updateTun, [](Config& c) { c.patchClashConfig.tun.enable ^= true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected value is the whole configuration with one flag flipped by hand, so a change
        // to any other field fails too. For "systemProxy", which starts true, the first toggle
        // must give false and the second true again.
        Config expected = cells->read(configProvider());
        c.flip(expected);
        (action().*c.toggle)();
        EXPECT_EQ(cells->read(configProvider()), expected);
        (action().*c.toggle)();
        c.flip(expected);
        EXPECT_EQ(cells->read(configProvider()), expected);
    }
    EXPECT_EQ(cells->read(configProvider()), before);
    action().updateTun();
    EXPECT_EQ(cells->read(patchClashConfigProvider()).tun.device, u"utun7"_s) << "the tun device is kept";
    EXPECT_EQ(cells->read(patchClashConfigProvider()).tun.stack, TunStack::gvisor);
}

TEST_F(SystemActionTest, UpdateVisible)
{
    struct Case {
        bool hasWindow;
        bool answers;
        bool visible;
        QStringList calls;
    };
    const Case cases[] = {
        {false, true, true, {}},
        {true, true, true, {u"window.isVisible"_s, u"window.hide"_s}},
        {true, true, false, {u"window.isVisible"_s, u"window.show"_s}},
        {true, false, false, {u"window.isVisible"_s, u"window.hide"_s}}, // no answer: hidden
    };
    make();
    for (const Case& c : cases) {
        journal.clear();
        // Without a window, as in the first row, the call must not even ask for visibility, so the
        // journal stays empty.
        objects.setWindow(c.hasWindow ? &window : nullptr);
        window.visible = c.visible;
        window.answersVisible = c.answers;
        runTask(action().updateVisible());
        EXPECT_EQ(journal, c.calls);
    }
    // Two calls in a row hide and then show.
    objects.setWindow(&window);
    window.visible = true;
    window.answersVisible = true;
    runTask(action().updateVisible());
    runTask(action().updateVisible());
    EXPECT_TRUE(window.visible);
}

TEST_F(SystemActionTest, UpdateTrayHandsOverTheTrayStateWithoutWaiting)
{
    make();
    // The tray's step never finishes by itself, so a state recorded right after the call shows
    // that the caller did not wait for it.
    tray.behaviour = FakeDesktopStep::Behaviour::hang;
    action().updateTray();
    ASSERT_EQ(tray.states.size(), 1);
    EXPECT_EQ(toJson(std::any_cast<TrayState>(tray.states.front())), toJson(cells->read(trayStateProvider())));
    // The suspended update gets its turn to finish before the tray is taken away.
    tray.release();
    QCoreApplication::processEvents();
    // Without a tray an update is dropped, so the fake still holds just the one state.
    objects.setTray(nullptr);
    action().updateTray();
    EXPECT_EQ(tray.states.size(), 1);
}

TEST_F(SystemActionTest, UpdateLocalIpEmptiesItFirst)
{
    make();
    for (const QString& address : {u"10.0.0.7"_s, QString()}) {
        localIp = address;
        cells->set(localIpProvider(), u"old"_s);
        auto updating = action().updateLocalIp();
        EXPECT_EQ(cells->read(localIpProvider()), std::nullopt);
        runTask(std::move(updating));
        // No interface gives the empty text, not none.
        EXPECT_EQ(cells->read(localIpProvider()), std::optional<QString>(address));
    }
}

// A real process: the exit hangs in a step and the UI thread then blocks;
// the watchdog still ends the process with code 0 at 3 s. The 3 s count
// from the exit's start, which the child reports on the monotonic clock both
// processes share: the child's own start (a fork, a state container) is not
// the watchdog's, and takes long on a loaded machine under the sanitizers.
TEST_F(SystemActionTest, ABlockedProcessEndsWithCodeZeroAtThreeSeconds)
{
    // The child sends the start time of its exit through this pipe.
    int started[2];
    ASSERT_EQ(::pipe(started), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(started[0]);
        window.behaviour = FakeDesktopStep::Behaviour::hang;
        // A fork carries over only the calling thread, so the child builds its own container and
        // its watchdog starts in the child. The process end is not overridden here, so the real
        // one runs.
        auto running = createStateContainer(AppState{}, Config{},
                                            {CellOverride::value(preferencesProvider(), prefs.get()),
                                             CellOverride::value(desktopObjectsProvider(), &objects)});
        QElapsedTimer clock;
        clock.start();
        const qint64 at = clock.msecsSinceReference();
        // Eight bytes fit in the pipe's buffer, so the child does not block and the parent can
        // read them after the child is gone. Codes 8 and 7 tell a failed write and a watchdog that
        // never came from the expected 0; _exit skips the clean-up inherited from the test
        // process.
        if (::write(started[1], &at, sizeof at) != sizeof at)
            ::_exit(8);
        auto exiting = running->notifier(systemActionProvider()).handleExit();
        // The sleep never turns the event loop, so no timer or coroutine on this thread can end
        // the process.
        std::this_thread::sleep_for(20s); // the blocked UI thread
        ::_exit(7);
    }
    ::close(started[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    QElapsedTimer clock;
    // Taken right after the child is reaped, so that the measured time holds little besides the
    // exit.
    clock.start();
    qint64 exitAt = 0;
    // The parent has closed its own write end, so a child that died before reporting gives end of
    // file here and not a read that blocks.
    const bool reported = ::read(started[0], &exitAt, sizeof exitAt) == sizeof exitAt;
    ::close(started[0]);
    ASSERT_TRUE(reported) << "the child did not report its exit's start";
    // The subtraction below holds only on a clock whose reference point both processes share.
    ASSERT_EQ(clock.clockType(), QElapsedTimer::MonotonicClock);
    // A start reported at 100000 and a reading of 103040 give 3040 ms, which is within the bounds.
    const qint64 took = clock.msecsSinceReference() - exitAt;
    // A child killed by a signal has no exit code, so this is checked before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_GE(took, 2900);
    EXPECT_LE(took, 3500);
}

} // namespace
