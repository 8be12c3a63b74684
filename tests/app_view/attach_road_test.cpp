// The first-frame attach with its real core steps (connect, initialise, the
// proxy status) against the stand-in core and a profile, each step recorded
// as it starts; the desktop's steps are recording stand-ins.
#include "actions/road_fixture.h"
#include "app_log.h"
#include "app_view/app_attach.h"
#include "common/app_path.h"
#include "common/file_ext.h"
#include "profiles/profile_file.h"
#include "support/loopback_http_server.h"
#include "providers/derived_cells.h"
#include "providers/settings_cells.h"

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// QCoro tasks start running as soon as they are called, so this one is already finished when
// attach awaits it. A hook that only notes its name returns it and adds no delay.
QCoro::Task<void> nothing() { co_return; }

// Runs attach over the container in cells, with hooks that write their names into journal. Tests
// call make() first and recordedHooks() after it, because the hooks are taken from the container
// that cells holds at that moment.
class AttachRoadTest : public SetupActionTest {
protected:
    // The real hooks over the container, each wrapped to note its start;
    // the desktop's and the outside world's steps only note theirs.
    AttachHooks recordedHooks()
    {
        // The lambdas below capture this set by value, so the real hooks stay usable after
        // recordedHooks() has returned.
        AttachHooks real = attachHooksFor(*cells);
        AttachHooks h;
        // Takes the name by value and gives back a hook holding its own copy. The journal entry is
        // made when attach calls the hook, not when the set is built.
        auto note = [this](QString name) {
            return [this, name] {
                journal.append(name);
                return nothing();
            };
        };
        h.installErrorHook = [this] { journal.append(u"errorHook"_s); };
        h.updateTray = [this, real] {
            journal.append(u"tray"_s);
            real.updateTray();
        };
        h.autoUpdateProfiles = [this, real] {
            journal.append(u"profiles"_s);
            return real.autoUpdateProfiles();
        };
        h.autoCheckUpdate = note(u"updateCheck"_s);
        h.updateAutoLaunch = note(u"autoLaunch"_s);
        h.showWindow = note(u"show"_s);
        h.preflightHelperService = note(u"helper"_s);
        h.handleFailedPreference = note(u"preferences"_s);
        // The name goes in before the real step is called, so the journal shows the order of
        // starts and does not depend on how long a step takes.
        h.connectCore = [this, real] {
            journal.append(u"connect"_s);
            return real.connectCore();
        };
        h.initCore = [this, real] {
            journal.append(u"initCore"_s);
            return real.initCore();
        };
        h.initStatus = [this, real] {
            journal.append(u"initStatus"_s);
            return real.initStatus();
        };
        h.markInit = [this, real] {
            journal.append(u"Init"_s);
            real.markInit();
        };
        h.checkPermissions = note(u"permissions"_s);
        return h;
    }

    // Names of the steps in the order they started. The fixture keeps it between runs, so a test
    // that attaches more than once has to clear it.
    QStringList journal;
};

} // namespace

// Attaches twice, with auto-run on and then off. The steps and their order must be the same both
// times; the difference shows in what the core is sent and in the start cells.
TEST_F(AttachRoadTest, WithAutoRunTheAttachConnectsTheCoreAndStartsTheProxyElseOnlyAppliesTheProfile)
{
    const QStringList order{u"errorHook"_s,  u"tray"_s,        u"updateCheck"_s, u"autoLaunch"_s, u"show"_s,
                            u"helper"_s,     u"preferences"_s, u"connect"_s,     u"profiles"_s,   u"initCore"_s,
                            u"initStatus"_s, u"Init"_s,        u"permissions"_s};
    for (const bool autoRun : {true, false}) {
        SCOPED_TRACE(autoRun);
        Config config;
        config.appSettingProps.autoRun = autoRun;
        make(1, false, config);
        journal.clear();
        // A new state for each pass. attach does its steps once per state, so a reused one would
        // leave the second journal empty.
        GlobalState state;
        AppLog log(state);

        runTask(attach(state, recordedHooks()));
        EXPECT_EQ(journal, order);
        EXPECT_TRUE(state.attached());
        EXPECT_TRUE(cells->read(initProvider()));
        EXPECT_EQ(cells->read(coreStatusProvider()), CoreStatus::connected);
        EXPECT_TRUE(log.has(u"core connected, 0 failed step(s)"_s)) << log.lines.join(u"\n"_s).toStdString();

        const QStringList sentMethods = methods();
        // Both asserts are needed before the comparison: indexOf gives -1 for a missing name, and
        // a missing initClash would then count as sent first.
        ASSERT_TRUE(sentMethods.contains(u"initClash"_s));
        ASSERT_TRUE(sentMethods.contains(u"setupConfig"_s));
        EXPECT_LT(sentMethods.indexOf(u"initClash"_s), sentMethods.indexOf(u"setupConfig"_s));
        // The proxy runs only with auto-run; without it the profile is applied
        // to the core and the proxy stays stopped.
        EXPECT_EQ(sentMethods.contains(u"startListener"_s), autoRun) << sentMethods.join(u' ').toStdString();
        EXPECT_EQ(cells->read(isStartProvider()), autoRun);
        EXPECT_EQ(cells->read(runTimeProvider()).has_value(), autoRun);
        end();
    }
}

TEST_F(AttachRoadTest, ACoreThatDoesNotConnectStillEndsTheAttachWithInit)
{
    // The core never connects here, so the limit is cut to 800 ms to keep the test short.
    serviceLimits.connect = std::chrono::milliseconds(800);
    qputenv("TOVRA_FAKE_CORE_SCENARIO", "exit");
    Config config;
    config.appSettingProps.autoRun = true;
    make(1, false, config);
    GlobalState state;
    AppLog log(state);

    runTask(attach(state, recordedHooks()));
    // Both core steps are skipped after a failed connect, while the attached flag and the Init
    // cell are set all the same.
    EXPECT_FALSE(journal.contains(u"initCore"_s));
    EXPECT_FALSE(journal.contains(u"initStatus"_s));
    EXPECT_TRUE(state.attached());
    EXPECT_TRUE(cells->read(initProvider()));
    EXPECT_EQ(cells->read(coreStatusProvider()), CoreStatus::disconnected);
    EXPECT_FALSE(cells->read(runTimeProvider()).has_value());
    EXPECT_TRUE(log.has(u"core not connected"_s)) << log.lines.join(u"\n"_s).toStdString();
    // The variable belongs to the whole process and would otherwise carry over into the tests that
    // run after this one.
    qunsetenv("TOVRA_FAKE_CORE_SCENARIO");
}

TEST_F(AttachRoadTest, TheStartUpProfileUpdateIsJudgedByACoreSlowToComeUpAndARefusalNeverReplacesAWorkingProfile)
{
    // The subscription answers with its refusal for a body; the core comes
    // up well after a request's wait for it has run out.
    const QByteArray working = "mixed-port: 7890\nproxies:\n  - {name: a, type: ss, server: a.example, port: 443}\n";
    LoopbackHttpServer subscription;
    // The status is 200, so the download itself succeeds and the body has to be turned down for
    // what it contains.
    subscription.answer("/sub", LoopbackHttpServer::Answer{200, R"({"error":"token expired"})"});
    Profile mine = profile(1, u"Work"_s);
    mine.url = subscription.url(u"/sub"_s);
    mine.autoUpdateDuration = std::chrono::hours(1);
    storedProfiles = {mine};
    // Three times the wait of a single request: with a gate of 500 ms the core would come up after
    // 1500 ms. The connect limit below has to stay above this delay.
    qputenv("TOVRA_FAKE_CORE_CONNECT_DELAY_MS", QByteArray::number(3 * serviceLimits.gate.count()));
    serviceLimits.connect = std::chrono::seconds(30); // late, but it does come
    make(1, false);
    safeWriteAsBytes(appPath().getProfilePath(u"1"_s), working);
    const auto updating = isUpdatingProvider()(ProfileExtension::updatingKey(mine));
    const auto watch = cells->hold(updating);
    GlobalState state;
    AppLog log(state);

    runTask(attach(state, recordedHooks()));
    // Cleared before the first assert, since a failed assert leaves the test at once and would
    // skip it.
    qunsetenv("TOVRA_FAKE_CORE_CONNECT_DELAY_MS");
    ASSERT_EQ(cells->read(coreStatusProvider()), CoreStatus::connected);
    // The update may still be going when attach returns. The updating flag is also false before
    // the update begins, so a request must have been seen as well.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !subscription.requests().isEmpty() && !cells->read(updating); }, 30000));
    // The core was there to judge it, and refused it.
    EXPECT_TRUE(methods().contains(u"validateConfig"_s)) << methods().join(u' ').toStdString();
    QFile file(appPath().getProfilePath(u"1"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), working);
    // A refused download does not count as an update, so the date stays as it was.
    EXPECT_EQ(cells->read(profilesProvider()).value(0).lastUpdateDate, mine.lastUpdateDate);
}
