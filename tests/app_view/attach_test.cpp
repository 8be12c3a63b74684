// The first-frame attach through recording steps.
#include "app_log.h"
#include "app_view/app_attach.h"
#include "enum/enum.h"
#include "support/run_task.h"

#include <QElapsedTimer>
#include <QTest>
#include <QCoro/QCoroTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// Supplies a full set of hooks that append their names to calls. The hooks hold a pointer to the
// recorder, so it has to outlive the attach that uses them.
struct Recorder {
    QStringList calls;

    // failing is a name as written in calls, such as "tray", not the name of the hook's field. The
    // empty default matches no step, so nothing throws.
    AttachHooks hooks(bool connects, const QString& failing = {})
    {
        AttachHooks h;
        // For hooks without a task: the exception leaves the call itself. The name is recorded
        // before the throw, so a failing step still appears in calls.
        auto plain = [this, failing](QString name) {
            return [this, failing, name] {
                calls.append(name);
                if (name == failing)
                    throw std::runtime_error("boom");
            };
        };
        // For hooks that return a task: run() keeps the exception in the task, and it comes out
        // when the task is awaited. Together with plain this covers both ways a step can fail.
        auto step = [this, failing](QString name) {
            return [this, failing, name] { return run(name, name == failing); };
        };
        h.installErrorHook = plain(u"errorHook"_s);
        h.updateTray = plain(u"tray"_s);
        h.autoUpdateProfiles = step(u"profiles"_s);
        h.autoCheckUpdate = step(u"updateCheck"_s);
        h.updateAutoLaunch = step(u"autoLaunch"_s);
        h.showWindow = step(u"show"_s);
        h.preflightHelperService = step(u"helper"_s);
        h.handleFailedPreference = step(u"preferences"_s);
        h.connectCore = [this, connects, failing] { return connect(connects, failing == u"connect"_s); };
        h.initCore = step(u"initCore"_s);
        h.initStatus = step(u"initStatus"_s);
        h.markInit = plain(u"Init"_s);
        h.checkPermissions = step(u"permissions"_s);
        return h;
    }

    // The name is taken by value so that the coroutine holds its own copy.
    QCoro::Task<void> run(QString name, bool fail)
    {
        calls.append(name);
        if (fail)
            throw std::runtime_error("boom");
        co_return;
    }
    // A connect can go wrong in two ways, by returning false or by throwing, and attach has to
    // treat both as not connected.
    QCoro::Task<bool> connect(bool connects, bool fail)
    {
        calls.append(u"connect"_s);
        if (fail)
            throw std::runtime_error("boom");
        co_return connects;
    }
};

// The profiles' update waits for the core's connect: the core judges what
// it downloads.
const QStringList connectedOrder{u"errorHook"_s, u"tray"_s,       u"updateCheck"_s, u"autoLaunch"_s, u"show"_s,
                                 u"helper"_s,    u"preferences"_s, u"connect"_s,     u"profiles"_s,   u"initCore"_s,
                                 u"initStatus"_s, u"Init"_s,       u"permissions"_s};

// Works on its own copy of the list, so connectedOrder stays whole. Taking out initCore and
// initStatus leaves 11 of its 13 names in their order.
QStringList without(QStringList list, const QStringList& gone)
{
    for (const QString& g : gone)
        list.removeAll(g);
    return list;
}

} // namespace

TEST(AttachTest, RunsTheStepsInOrderAndInitialisesTheCoreOnlyWhenItConnected)
{
    for (const bool connects : {true, false}) {
        SCOPED_TRACE(connects);
        GlobalState state;
        AppLog log(state);
        Recorder recorder;
        runTask(attach(state, recorder.hooks(connects)));
        // Without a connection just the two core steps drop out; the profiles' update, Init and
        // the permissions check still run.
        EXPECT_EQ(recorder.calls,
                  connects ? connectedOrder : without(connectedOrder, {u"initCore"_s, u"initStatus"_s}));
        EXPECT_TRUE(state.attached());
        EXPECT_TRUE(log.has(u"tovra.startup"_s));

        // Once per run.
        recorder.calls.clear();
        // The same state is passed again, now marked as attached, so the second call must not
        // start a single step.
        runTask(attach(state, recorder.hooks(connects)));
        EXPECT_TRUE(recorder.calls.isEmpty());
    }
}

TEST(AttachTest, AFailingStepIsLoggedAfterTheAttachAndTheLaterStepsStillRun)
{
    // Each failing step in turn: everything else runs, Init and the attached
    // flag are set, and the failure is in the log in the guarded form.
    const QList<std::pair<QString, QString>> failing{{u"errorHook"_s, u"installErrorHook"_s},
                                                     {u"tray"_s, u"updateTray"_s},
                                                     {u"profiles"_s, u"autoUpdateProfiles"_s},
                                                     {u"show"_s, u"showWindow"_s},
                                                     {u"preferences"_s, u"handleFailedPreference"_s},
                                                     {u"connect"_s, u"connectCore"_s},
                                                     {u"initCore"_s, u"initCore"_s},
                                                     {u"initStatus"_s, u"initStatus"_s},
                                                     {u"permissions"_s, u"checkPermissions"_s}};
    // step is the name in calls and title is the one the log uses: for "tray" the log must hold
    // "updateTray ===> boom, ".
    for (const auto& [step, title] : failing) {
        SCOPED_TRACE(step.toStdString());
        GlobalState state;
        AppLog log(state);
        Recorder recorder;
        runTask(attach(state, recorder.hooks(true, step)));
        QStringList expected = connectedOrder;
        // A connect that throws counts as no connection, so the steps that need the core are left
        // out. Any other failure takes nothing out of the order.
        if (step == u"connect"_s)
            expected = without(expected, {u"initCore"_s, u"initStatus"_s});
        EXPECT_EQ(recorder.calls, expected);
        EXPECT_TRUE(state.attached());
        EXPECT_TRUE(log.has(title + u" ===> boom, "_s)) << log.lines.join(u"\n"_s).toStdString();
        EXPECT_TRUE(log.has(u"tovra.startup"_s));
    }
}

// A default AttachHooks has no step set. attach must pass over the empty ones without calling
// them, and an absent connect step counts as a core that is not connected.
TEST(AttachTest, AbsentStepsAreSkipped)
{
    GlobalState state;
    AppLog log(state);
    runTask(attach(state, AttachHooks{}));
    EXPECT_TRUE(state.attached());
    EXPECT_TRUE(log.has(u"core not connected"_s));
}

namespace {

// Stands in for the service query. With a delay of 0 it never suspends and its result is there at
// once; with a longer one it ends later from the event loop, by which time attach can be over.
QCoro::Task<WindowsHelperServiceStatus> statusAfter(std::chrono::milliseconds delay, WindowsHelperServiceStatus status,
                                                    bool fails)
{
    if (delay.count() > 0) {
        QTimer wait;
        wait.setSingleShot(true);
        wait.start(delay);
        co_await wait;
    }
    // Thrown after the wait, so a failure can be early or late just as a status can.
    if (fails)
        throw std::runtime_error("no answer");
    co_return status;
}

} // namespace

// The check does not hold up the attach. What it finds is logged if the state is already attached
// when it ends: "none" after 0 ms leaves no line, while "none" after 150 ms leaves the warning. A
// running service is never worth a line.
TEST(AttachTest, TheHelperServiceWarningIsRecordedOnlyWhenTheCheckEndsAfterTheAttach)
{
    using Status = WindowsHelperServiceStatus;
    const struct {
        int delayMs;
        Status status;
        bool fails;
        QString kept; // empty: nothing about the helper service is recorded
    } cases[] = {
        {0, Status::none, false, {}},
        {150, Status::none, false, u"tovraHelperService is not ready on startup: WindowsHelperServiceStatus.none"_s},
        {150, Status::installedStopped, false,
         u"tovraHelperService is not ready on startup: WindowsHelperServiceStatus.installedStopped"_s},
        {150, Status::running, false, {}},
        {0, Status::none, true, {}},
        {150, Status::none, true, u"Failed to check tovraHelperService on startup: no answer"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delayMs);
        SCOPED_TRACE(c.kept.toStdString());
        GlobalState state;
        AppLog log(state);
        bool checked = false;
        AttachHooks hooks;
        hooks.preflightHelperService = [&c, &checked]() -> QCoro::Task<void> {
            // The query sets checked when it is called, so a case that expects no line cannot pass
            // because the check was never made.
            return preflightWindowsHelperService([&c, &checked] {
                checked = true;
                return statusAfter(std::chrono::milliseconds(c.delayMs), c.status, c.fails);
            });
        };
        runTask(attach(state, hooks));
        ASSERT_TRUE(checked);
        // Lets a late check finish while c, state and log still exist: 250 ms in all for a delay
        // of 150.
        QTest::qWait(c.delayMs + 100);
        QStringList aboutHelper;
        for (const QString& line : log.lines)
            if (line.contains(u"tovraHelperService"_s))
                aboutHelper.append(line);
        // The log also holds lines of the attach itself, so the filtered ones are compared. The
        // equality also rules out the warning being logged twice.
        if (c.kept.isEmpty())
            EXPECT_TRUE(aboutHelper.isEmpty()) << aboutHelper.join(u"\n"_s).toStdString();
        else
            EXPECT_EQ(aboutHelper, QStringList{u"[APP] "_s + c.kept});
    }
}

TEST(AttachTest, AHelperServiceCheckThatNeverEndsIsCutAtTwoSeconds)
{
    GlobalState state;
    // No attach is run here. The flag is set by hand because the check logs its result only once
    // the state is attached.
    state.markAttached();
    AppLog log(state);
    QElapsedTimer took;
    took.start();
    // The query would take 60 s to answer, so the time limit has to end the wait.
    runTask(preflightWindowsHelperService(
        [] { return statusAfter(std::chrono::milliseconds(60'000), WindowsHelperServiceStatus::running, false); }));
    // The lower bound leaves 100 ms for timer inaccuracy. The upper one allows for a slow machine
    // and is still far below the 60 s of the query.
    EXPECT_GE(took.elapsed(), 1900);
    EXPECT_LT(took.elapsed(), 5000);
    EXPECT_TRUE(log.has(u"Failed to check tovraHelperService on startup: the check did not finish within 2 s"_s))
        << log.lines.join(u"\n"_s).toStdString();
}
