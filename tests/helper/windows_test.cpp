// The helper-service control against a scripted helper on loopback and
// scripted "sc" and elevation tools in the installation folder.
#include "common/app_path.h"
#include "helper/system.h"
#include "helper/windows.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/loopback_http_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::test;
using namespace std::chrono_literals;
using Status = WindowsHelperServiceStatus;

namespace {

// The token control() uses unless told otherwise. The scripted helper answers the same whatever
// token it is sent.
const QString token(64, u'a');

// Each test has a temporary folder that serves as the application path and holds the fake tools,
// plus a scripted helper on loopback. A state check asks the helper over HTTP and turns to the
// "sc" script when that gives nothing, so a test sets up a state by choosing the helper's answers
// and the script's output. The scripts all append their arguments to one log, from which
// toolCalls() tells what was run and in what order.
class WindowsTest : public ::testing::Test {
protected:
    // A tool in the installation folder: a shell script with this body.
    void tool(const QString& name, const QByteArray& body)
    {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The arguments are logged before the body runs, so a call counts even when the body exits
        // at once or never returns.
        file.write("#!/bin/sh\necho \"$@\" >> '" + calls().toUtf8() + "'\n" + body + "\n");
        file.close();
        // Without the execute permission the script could not be started as a program.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // "sc" prints `output` and exits with `code`.
    void sc(const QByteArray& output, int code = 0)
    {
        // The output sits between single quotes in the script, so it must not contain one itself.
        tool(u"sc"_qs, "printf '%s\\n' '" + output + "'\nexit " + QByteArray::number(code));
    }
    QString calls() const { return dir.filePath(u"calls.log"_qs); }
    QStringList toolCalls() const
    {
        QFile file(calls());
        // No log file means that no tool has run yet. Otherwise each entry is one call with its
        // arguments joined by spaces, such as "start tovraHelperService".
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                              : QStringList();
    }
    // Millisecond pauses keep the fifteen polls after an installation short, while the 1 s limits
    // still leave a shell script time to start and finish.
    static WindowsLimits quick()
    {
        WindowsLimits l;
        l.query = 1s;
        l.control = 1s;
        l.settle = 50ms;
        l.installPoll = 10ms;
        l.controlPoll = 10ms;
        return l;
    }
    Windows control(const QString& helperToken = token)
    {
        // The fixture owns the client so that it outlives the returned object, which is built on
        // it. Another call destroys the previous client, so objects from earlier calls should not
        // be used after that.
        client = std::make_unique<HelperClient>(helperToken, helper.baseUrl(), 500ms);
        return Windows(*client, quick());
    }

    // The order of these members matters: `paths` is built from `dir`, and in destruction the
    // client goes before the server it talks to and the folder goes last.
    QTemporaryDir dir;
    ScopedAppPath paths{AppPath(dir.path(), dir.path(), dir.path())};
    LoopbackHttpServer helper;
    std::unique_ptr<HelperClient> client;
};

TEST_F(WindowsTest, theStateComesFromTheHelperFirstThenFromTheServiceManager)
{
    struct Case {
        const char* name;
        QByteArray status; // "" : no answer
        bool ping;
        QByteArray scOutput;
        int scCode;
        QString token;
        Status expected;
    };
    const QByteArray matched = R"({"service":"tovraHelperService","tokenMatched":true,"pid":null})";
    // The helper's status decides first: only a real JSON true together with a token of our own
    // means running, and anything else in an object is apiMismatch, even when the ping succeeds.
    // Without a status, a good ping is enough. Only then does the text from "sc" count, in either
    // case: RUNNING beside a refusing helper is repairRequired, STOPPED, STOP_PENDING and PAUSED
    // are installedStopped, START_PENDING is presence, and the failing exit code goes with none.
    const Case cases[] = {
        {"token matched", matched, false, "", 1, token, Status::running},
        {"token not matched", R"({"tokenMatched":false})", true, "", 0, token, Status::apiMismatch},
        {"matched as text is not true", R"({"tokenMatched":"true"})", true, "", 0, token, Status::apiMismatch},
        {"empty token never runs", matched, true, "", 0, QString(), Status::apiMismatch},
        {"only the ping answers", "", true, "", 1, token, Status::running},
        {"refused helper, running service", "", false, "        STATE              : 4  RUNNING", 0, token,
         Status::repairRequired},
        {"stopped", "", false, "STATE : 1  STOPPED", 0, token, Status::installedStopped},
        {"lower case", "", false, "state : 3  stop_pending", 0, token, Status::installedStopped},
        {"paused", "", false, "STATE : 7  PAUSED", 0, token, Status::installedStopped},
        {"unrecognised", "", false, "STATE : 2  START_PENDING", 0, token, Status::presence},
        {"no such service", "", false, "[SC] EnumQueryServicesStatus:OpenService FAILED 1060:", 36, token,
         Status::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty status text stands for a helper that refuses the request, not for an empty
        // reply.
        helper.answer("/status", c.status.isEmpty() ? LoopbackHttpServer::Answer{401, "unauthorized"}
                                                    : LoopbackHttpServer::Answer{200, c.status, "application/json"});
        helper.answer("/ping",
                      c.ping ? LoopbackHttpServer::Answer{200, "ok"} : LoopbackHttpServer::Answer{401, "unauthorized"});
        sc(c.scOutput, c.scCode);
        // Starts the call log afresh, so the check below sees this case alone.
        QFile::remove(calls());
        auto windows = control(c.token);
        EXPECT_EQ(runTask(windows.checkService()), c.expected);
        // "sc" is asked only when the helper says nothing.
        EXPECT_EQ(toolCalls().isEmpty(), c.status.size() > 0 || c.ping);
    }
}

TEST_F(WindowsTest, aServiceManagerThatCannotBeRunOrHangsCountsAsNone)
{
    auto windows = control();
    EXPECT_EQ(runTask(windows.checkService()), Status::none); // no "sc" at all
    // With exec the sleep takes the shell's place, so ending the tool's process ends the sleep as
    // well and leaves no child behind.
    tool(u"sc"_qs, "exec sleep 5");
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(runTask(windows.checkService()), Status::none);
    // The script sleeps for 5 s and the query limit is 1 s, so staying under 4 s shows that the
    // check did not wait for the script to end.
    EXPECT_LT(timer.elapsed(), 4000);
}

TEST_F(WindowsTest, installationArgumentTexts)
{
    const QString path = u"/opt/tovra/tovraHelperService.exe"_qs;
    // In cmd, "&" goes on whatever the result and "&&" only after success, so the service is
    // started only if it could be created. The space after "binPath=" and "start=" belongs to the
    // syntax of sc.
    EXPECT_EQ(
        Windows::registerArguments(Status::none, path),
        u"/c sc create tovraHelperService binPath= \"/opt/tovra/tovraHelperService.exe\" start= auto && sc start tovraHelperService"_qs);
    // For a repair the old process and the old entry go first, because sc cannot create a service
    // under a name that is still taken. Joined by "&", these steps may fail, for instance with
    // nothing to kill, without holding up the creation.
    EXPECT_EQ(
        Windows::registerArguments(Status::repairRequired, path),
        u"/c taskkill /F /IM tovraHelperService.exe & sc delete tovraHelperService & sc create tovraHelperService binPath= \"/opt/tovra/tovraHelperService.exe\" start= auto && sc start tovraHelperService"_qs);
    // Differs from the repair text by one step, an "sc stop" between the kill and the delete.
    EXPECT_EQ(
        Windows::reinstallArguments(path),
        u"/c taskkill /F /IM tovraHelperService.exe & sc stop tovraHelperService & sc delete tovraHelperService & sc create tovraHelperService binPath= \"/opt/tovra/tovraHelperService.exe\" start= auto && sc start tovraHelperService"_qs);
}

TEST_F(WindowsTest, aDeclinedElevationStillPollsAndReportsFailure)
{
    // A script's exit code keeps only eight bits, so 1060 arrives as 1060 - 4 * 256 = 36.
    sc("[SC] OpenService FAILED 1060:", 36);
    // The elevation tool exits as a declined prompt does (1223, low byte).
    tool(u"elevate"_qs, "exit 199");
    helper.answer("/status", {401, "unauthorized"});
    helper.answer("/ping", {401, "unauthorized"});
    auto windows = control();
    LogCapture log;
    EXPECT_FALSE(runTask(windows.registerService()));
    const QStringList called = toolCalls();
    // Both helper paths refuse, so each state check falls through to "sc" and leaves one line in
    // the log.
    ASSERT_EQ(called.size(), 1 + 1 + 15) << called.join(u'\n').toStdString(); // query, elevation, 15 polls
    // The elevation tool is given the program to run as its first argument, with the arguments
    // text after it.
    EXPECT_EQ(called[1], u"cmd.exe "_qs + Windows::registerArguments(Status::none, appPath().helperPath()));
    EXPECT_EQ(log.count(u"windows runas: cmd.exe /c sc create tovraHelperService binPath= \""_qs), 1);
    EXPECT_EQ(log.count(u"windows runas: "_qs), 1);
    // The tool ended with 199, yet the log reports a result code of 5.
    EXPECT_TRUE(log.lines.last().endsWith(u" resultCode:5"_qs)) << log.lines.last().toStdString();

    System facade(*client, windows);
    EXPECT_EQ(runTask(facade.authorizeCore()), AuthorizeCode::error);
    const auto repaired = runTask(windows.repairServiceElevated());
    // Nothing was installed, so the state after the declined repair is still none.
    EXPECT_EQ(repaired, (WindowsHelperServiceActionResult{false, Status::none}));
}

TEST_F(WindowsTest, readyServicesAndBrokenOnesAreNotStarted)
{
    helper.answer("/ping", {401, "unauthorized"});
    // In both rounds the status answer settles the state although the ping is refused, and no "sc"
    // script exists yet.
    for (const auto& [status, expected] : {std::pair{QByteArray(R"({"tokenMatched":true})"), Status::running},
                                           std::pair{QByteArray(R"({"tokenMatched":false})"), Status::apiMismatch}}) {
        helper.answer("/status", {200, status, "application/json"});
        auto windows = control();
        EXPECT_EQ(runTask(windows.ensureHelperServiceReady()), expected);
    }
    helper.answer("/status", {401, "unauthorized"});
    sc("STATE : 4  RUNNING");
    auto windows = control();
    EXPECT_EQ(runTask(windows.ensureHelperServiceReady()), Status::repairRequired);
    // The call log covers all three states. Only the last one reaches "sc", and a service that
    // runs with a refusing helper is not started again.
    EXPECT_FALSE(toolCalls().join(u'\n').contains(u"start"_qs));
}

TEST_F(WindowsTest, aStoppedServiceIsStartedAndPolledUntilItRuns)
{
    helper.answer("/status", {401, "unauthorized"});
    helper.answer("/ping", {401, "unauthorized"});
    // Stopped until "sc start" has run, then running.
    const QByteArray started = dir.filePath(u"started"_qs).toUtf8();
    // With "start" as first argument the script creates the marker and exits; for other arguments
    // it prints the state according to the marker, so the polls after the start see RUNNING.
    tool(u"sc"_qs, "if [ \"$1\" = start ]; then touch '" + started
                       + "'; exit 0; fi\n"
                         "if [ -e '"
                       + started + "' ]; then echo 'STATE : 4  RUNNING'; else echo 'STATE : 1  STOPPED'; fi");
    auto windows = control();
    // A running service whose helper does not answer is repairRequired, not running.
    const auto result = runTask(windows.startInstalledServiceAction());
    EXPECT_EQ(result, (WindowsHelperServiceActionResult{false, Status::repairRequired}));
    // Matches whole log lines, so the queries made while polling do not count: the start is
    // requested once and not repeated.
    EXPECT_EQ(toolCalls().count(u"start tovraHelperService"_qs), 1);

    // A service whose helper keeps answering never counts as stopped.
    helper.answer("/status", {200, R"({"tokenMatched":true})", "application/json"});
    helper.answer("/stop", {200, ""});
    // The same control object is used again; only the helper's scripted answers have changed. The
    // stop request goes out once, but the status still reports a matching token, so the polls end
    // without success and the result keeps the state last seen.
    const auto stop = runTask(windows.stopInstalledServiceAction());
    EXPECT_EQ(stop, (WindowsHelperServiceActionResult{false, Status::running}));
    EXPECT_EQ(toolCalls().count(u"stop tovraHelperService"_qs), 1);
}

TEST(WindowsTunServiceMessage, everyStateHasItsText)
{
    // These texts are shown to the user and are compared character by character, punctuation
    // included. presence and installedStopped share the one about starting, while none and unknown
    // both send the user to the settings.
    EXPECT_EQ(windowsTunServiceMessageForStatus(Status::running), u"TUN 后台服务已就绪"_qs);
    EXPECT_EQ(windowsTunServiceMessageForStatus(Status::presence), u"正在启动 TUN 后台服务..."_qs);
    EXPECT_EQ(windowsTunServiceMessageForStatus(Status::installedStopped), u"正在启动 TUN 后台服务..."_qs);
    EXPECT_EQ(windowsTunServiceMessageForStatus(Status::none),
              u"TUN 后台服务未安装，请到设置 > 网络诊断修复后台服务"_qs);
    EXPECT_EQ(windowsTunServiceMessageForStatus(Status::unknown),
              u"TUN 后台服务状态异常，请到设置 > 网络诊断修复后台服务"_qs);
}

} // namespace
