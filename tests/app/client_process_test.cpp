// The executable as a user starts it: offscreen, in a home of its own,
// against the stand-in core and without a helper service. Two launches in
// one home, a lock file nobody holds, and the system's request to end.
#include "client_home.h"

#include "common/app_path.h"
#include "models/profile.h"
#include "platform/protected_storage/protected_storage.h"
#include "profile_config/tovra_runtime_config.h"
#include "support/child_processes.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDateTime>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tovra {
namespace {

class ClientProcessTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }
    void TearDown() override
    {
        for (QProcess* process : {&first, &second}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(5000))
                    process->kill();
                process->waitForFinished(2000);
            }
        }
    }

    void launch(QProcess& process, const QStringList& arguments = {}, const QProcessEnvironment& extra = {})
    {
        QProcessEnvironment env = home.environment();
        env.insert(extra);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(home.path(u""_s));
        process.start(test::ClientHome::binDir() + u"/tovra"_s, arguments);
        ASSERT_TRUE(process.waitForStarted(30000));
    }

    // Waits until the first client's output holds the text (or it ended).
    bool waitForOutput(const QString& part, std::chrono::milliseconds limit = 30s)
    {
        return test::waitUntil(
                   [&] {
                       output += QString::fromUtf8(first.readAllStandardOutput());
                       return output.contains(part) || first.state() == QProcess::NotRunning;
                   },
                   limit)
               && output.contains(part);
    }

    QString coreExecutable() const
    {
        return QFileInfo(test::ClientHome::binDir() + u"/tovraCore.exe"_s).canonicalFilePath();
    }

    // The running stand-in cores whose parent is the process.
    QList<qint64> coreChildren(qint64 parent) const
    {
        QList<qint64> pids;
        const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& pid : entries) {
            if (QFileInfo(u"/proc/%1/exe"_s.arg(pid)).canonicalFilePath() != coreExecutable())
                continue;
            const QByteArray stat = home.read(u"/proc/%1/stat"_s.arg(pid));
            if (stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(1).toLongLong() == parent)
                pids.append(pid.toLongLong());
        }
        return pids;
    }

    // The system proxy as the key store holds it; none before the first write.
    std::optional<qint64> proxyEnable() const
    {
        const QJsonObject keys =
            QJsonDocument::fromJson(home.read(home.registryFile())).object().value(u"keys"_s).toObject();
        const QJsonValue value = keys.value(u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"_s)
                                     .toObject()
                                     .value(u"ProxyEnable"_s);
        if (!value.isObject())
            return std::nullopt;
        return value.toObject().value(u"data"_s).toInteger();
    }

    // The outbound mode in the stored settings.
    QString storedMode() const
    {
        const QJsonObject stored =
            QJsonDocument::fromJson(home.read(home.homeFile(u"shared_preferences.json"_s))).object();
        const QJsonObject config = QJsonDocument::fromJson(stored.value(u"config"_s).toString().toUtf8()).object();
        return config.value(u"patchClashConfig"_s).toObject().value(u"mode"_s).toString();
    }

    // A preferences store of the current layout holding the settings.
    static QByteArray settings(const QJsonObject& config)
    {
        const QJsonObject stored{
            {u"version"_s, 1}, {u"config"_s, QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact))}};
        return QJsonDocument(stored).toJson();
    }
    // Settings with the proxy started at launch.
    void storeAutoRunSettings()
    {
        home.write(home.homeFile(u"shared_preferences.json"_s),
                   settings({{u"appSettingProps"_s, QJsonObject{{u"autoRun"_s, true}}},
                             {u"networkProps"_s, QJsonObject{{u"systemProxy"_s, true}}}}));
    }

    // On a virtual X server, with xdotool to act as the user.
    static bool onDisplay()
    {
        return qEnvironmentVariable("QT_QPA_PLATFORM") == u"xcb"_s
               && !QStandardPaths::findExecutable(u"xdotool"_s).isEmpty();
    }
    static QString xdotool(const QStringList& arguments)
    {
        QProcess tool;
        tool.start(u"xdotool"_s, arguments);
        tool.waitForFinished(10000);
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }

    test::ClientHome home;
    QProcess first;
    QProcess second;
    QString output;
};

TEST_F(ClientProcessTest, ASecondLaunchEndsBeforeAnyWindowAndChangesNothing)
{
    launch(first);
    ASSERT_TRUE(waitForOutput(u"[APP] initAppLinksListen"_s)) << output.toStdString();
    // The running client settles first (its own saves and checks).
    auto before = home.snapshot();
    for (int i = 0; i < 40; ++i) {
        test::waitUntil([] { return false; }, 1500ms);
        const auto now = home.snapshot();
        if (now == before)
            break;
        before = now;
    }

    launch(second);
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
    EXPECT_EQ(test::childProcesses(coreExecutable(), second.processId()), 0);
    EXPECT_EQ(home.snapshot(), before);
    EXPECT_EQ(first.state(), QProcess::Running);
}

// A client with a stored session restores the service's cached
// configuration and applies it while its core link still connects: the core
// gets it only after it was asked about its initialisation and initialised,
// at the first launch and at the restart that finds the session kept.
TEST_F(ClientProcessTest, ARestartWithAStoredSessionConfiguresTheCoreOnlyAfterItsInitialisation)
{
    // The cache as a signed-in run leaves it, written by the client's own
    // runtime configuration under the client's name and over its home.
    QCoreApplication::setApplicationName(u"tovra"_s);
    home.applyHere();
    {
        const ScopedAppPath paths(AppPath(home.home(), home.path(u"cache/tovra/tmp"_s), test::ClientHome::binDir()));
        TovraRuntimeConfig cache(platform::protectedStorage(), nullptr);
        const QByteArray yaml = "proxies:\n  - {name: \"香港 01\", type: ss, server: 127.0.0.1, port: 1}\n"
                                "proxy-groups:\n  - {name: Proxy, type: select, proxies: [\"香港 01\"]}\n";
        test::runTask(cache.saveTovraRuntimeProfile(yaml, Profile::normal(u"tovra"_s), std::nullopt));
    }
    // A session an older version stored in the clear, valid for an hour.
    const QJsonObject session{
        {u"tovra_session_access_token"_s, u"plain-token"_s},
        {u"tovra_session_expires_at"_s, double(QDateTime::currentSecsSinceEpoch() + 3600)},
        {u"tovra_session_user_id"_s, u"u-1"_s},
        {u"tovra_session_email"_s, u"a@b.c"_s},
    };
    home.write(home.homeFile(u"shared_preferences.json"_s), QJsonDocument(session).toJson());

    // What reached the core and, as "answered <method>", what it answered,
    // in the order it happened.
    const auto seen = [&] {
        QStringList list;
        for (const QByteArray& line : home.read(home.recordPath()).split('\n')) {
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            if (entry.contains(u"answered"_s))
                list.append(u"answered "_s + entry.value(u"answered"_s).toString());
            else if (!line.isEmpty())
                list.append(entry.value(u"method"_s).toString());
        }
        return list;
    };
    // A core slow to initialise, as the real one loading its data is: the
    // shell's configuration is ready long before the answer.
    QProcessEnvironment slowInit;
    slowInit.insert(u"TOVRA_FAKE_CORE_DELAYS"_s, uR"({"initClash": 1500})"_s);
    slowInit.insert(u"TOVRA_FAKE_CORE_RECORD_ANSWERS"_s, u"1"_s);
    for (const char* launchName : {"first launch", "restart"}) {
        SCOPED_TRACE(launchName);
        QFile::remove(home.recordPath());
        launch(first, {}, slowInit);
        ASSERT_TRUE(test::waitUntil([&] {
            return seen().contains(u"setupConfig"_s) || first.state() == QProcess::NotRunning;
        })) << seen().join(u' ').toStdString();
        const QStringList order = seen();
        const qsizetype configured = order.indexOf(u"setupConfig"_s);
        const qsizetype initialised = order.indexOf(u"answered initClash"_s);
        EXPECT_GE(order.indexOf(u"getIsInit"_s), 0) << order.join(u' ').toStdString();
        EXPECT_TRUE(initialised >= 0 && initialised < configured) << order.join(u' ').toStdString();
        EXPECT_FALSE(order.mid(0, configured).contains(u"updateConfig"_s)) << order.join(u' ').toStdString();

        // The system's request to end: the run leaves the session stored.
        first.terminate();
        ASSERT_TRUE(first.waitForFinished(30000));
    }
}

TEST_F(ClientProcessTest, TheAttachRunsOnceAndStartsOneCore)
{
    // On a display the window draws several frames before the first one is
    // handled: still one attach, one core.
    launch(first);
    ASSERT_TRUE(waitForOutput(u"[APP] initAppLinksListen"_s)) << output.toStdString();
    test::waitUntil([] { return false; }, 2s);
    output += QString::fromUtf8(first.readAllStandardOutput());
    EXPECT_EQ(output.count(u"[APP] tovra.startup"_s), 1) << output.toStdString();
    EXPECT_EQ(coreChildren(first.processId()).size(), 1);
}

TEST_F(ClientProcessTest, AHotKeyOfTheSettingsReachesTheClientOnADisplay)
{
    if (!onDisplay())
        GTEST_SKIP() << "needs an X server and xdotool";
    // Control+Alt+K (the keyboard page's usage of K) cycles the outbound mode.
    const QJsonObject config{
        {u"hotKeyActions"_s,
         QJsonArray{QJsonObject{
             {u"action"_s, u"mode"_s}, {u"key"_s, 0x0007000E}, {u"modifiers"_s, QJsonArray{u"control"_s, u"alt"_s}}}}}};
    home.write(home.homeFile(u"shared_preferences.json"_s), settings(config));
    launch(first);
    ASSERT_TRUE(waitForOutput(u"[APP] tovra.startup"_s)) << output.toStdString();

    ASSERT_NE(storedMode(), u"global"_s);
    ASSERT_EQ(QProcess::execute(u"xdotool"_s, {u"key"_s, u"ctrl+alt+k"_s}), 0);
    // The changed mode is saved with the settings.
    EXPECT_TRUE(test::waitUntil([&] { return storedMode() == u"global"_s; })) << storedMode().toStdString();
}

TEST_F(ClientProcessTest, TheTitleBarsCtrlWHidesToTheTrayOrExitsByTheSetting)
{
    if (!onDisplay())
        GTEST_SKIP() << "needs an X server and xdotool";
    for (const bool minimizeOnExit : {true, false}) {
        SCOPED_TRACE(minimizeOnExit ? "minimizeOnExit" : "exit");
        home.write(home.homeFile(u"shared_preferences.json"_s),
                   settings({{u"appSettingProps"_s, QJsonObject{{u"minimizeOnExit"_s, minimizeOnExit}}}}));
        output.clear();
        launch(first);
        ASSERT_TRUE(waitForOutput(u"[APP] tovra.startup"_s)) << output.toStdString();
        const QString pid = QString::number(first.processId());
        QString windowId;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                windowId = xdotool({u"search"_s, u"--onlyvisible"_s, u"--pid"_s, pid}).section(u'\n', 0, 0);
                return !windowId.isEmpty();
            },
            10s));
        xdotool({u"windowfocus"_s, u"--sync"_s, windowId});
        xdotool({u"key"_s, u"ctrl+w"_s});

        if (minimizeOnExit) {
            EXPECT_TRUE(test::waitUntil(
                [&] {
                    return xdotool({u"search"_s, u"--onlyvisible"_s, u"--pid"_s, pid}).isEmpty();
                },
                10s));
            EXPECT_EQ(first.state(), QProcess::Running);
            first.terminate();
            ASSERT_TRUE(first.waitForFinished(30000));
        } else {
            ASSERT_TRUE(first.waitForFinished(30000));
            EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(first.exitCode(), 0);
            output += QString::fromUtf8(first.readAllStandardOutput());
            EXPECT_TRUE(output.contains(u"\n[APP] exit\n"_s)) << output.toStdString();
            EXPECT_FALSE(output.contains(u"termination signal"_s)) << output.toStdString();
        }
    }
}

TEST_F(ClientProcessTest, TheFirstFrameIsReportedWhenAsked)
{
    const QString report = home.path(u"first-frame"_s);
    QProcessEnvironment asked;
    asked.insert(u"TOVRA_FIRST_FRAME_REPORT"_s, report);
    launch(first, {}, asked);
    ASSERT_TRUE(waitForOutput(u"[APP] tovra.startup"_s)) << output.toStdString();
    bool number = false;
    const double ms = home.read(report).trimmed().toDouble(&number);
    EXPECT_TRUE(number) << home.read(report).toStdString();
    EXPECT_GT(ms, 0);
}

// The sign-in view's shadows are painted boxes: neither the shader-effects
// module nor the shader compiler it links is loaded for the first frames.
TEST_F(ClientProcessTest, TheSignedOutClientLoadsNoShaderEffectsModule)
{
    launch(first);
    ASSERT_TRUE(waitForOutput(u"[APP] tovra.startup"_s)) << output.toStdString();
    const QByteArray maps = home.read(u"/proc/%1/maps"_s.arg(first.processId()));
    ASSERT_TRUE(maps.contains("libQt6Quick")) << maps.toStdString();
    EXPECT_FALSE(maps.contains("graphicaleffects"));
    EXPECT_FALSE(maps.contains("libQt6ShaderTools"));
}

TEST_F(ClientProcessTest, ALockFileNobodyHoldsIsGranted)
{
    // What a killed run leaves: the file, without a holder.
    home.write(home.homeFile(u"tovra.lock"_s), {});
    launch(first);
    ASSERT_TRUE(waitForOutput(u"[APP] tovra.startup"_s))
        << output.toStdString() << first.readAllStandardError().toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(ClientProcessTest, TheLockOfARunThatWasKilledIsGrantedToTheNext)
{
    launch(first);
    ASSERT_TRUE(waitForOutput(u"[APP] tovra.startup"_s)) << output.toStdString();
    const QList<qint64> cores = coreChildren(first.processId());
    first.kill();
    ASSERT_TRUE(first.waitForFinished(30000));
    // The killed run's core is left behind; it holds no lock.
    for (const qint64 core : cores)
        ::kill(static_cast<pid_t>(core), SIGKILL);
    ASSERT_TRUE(QFileInfo::exists(home.homeFile(u"tovra.lock"_s)));

    output.clear();
    launch(first);
    EXPECT_TRUE(waitForOutput(u"[APP] tovra.startup"_s))
        << output.toStdString() << first.readAllStandardError().toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(ClientProcessTest, TheUrlSchemesNameTheExecutableOfTheLatestRunAfterAMove)
{
    // The installation moved: the same executable under another folder
    // (a hard link, so the path differs and nothing is copied).
    const QString moved = home.path(u"moved"_s);
    ASSERT_TRUE(QDir().mkpath(moved));
    for (const QString& name : {u"tovra"_s, u"tovraCore.exe"_s, u"libquor_api.so"_s})
        ASSERT_EQ(::link(QFile::encodeName(test::ClientHome::binDir() + u'/' + name).constData(),
                         QFile::encodeName(moved + u'/' + name).constData()),
                  0)
            << name.toStdString() << " " << std::strerror(errno);

    const auto command = [&](const QString& scheme) {
        const QJsonObject key = QJsonDocument::fromJson(home.read(home.registryFile()))
                                    .object()
                                    .value(u"keys"_s)
                                    .toObject()
                                    .value(u"Software\\Classes\\"_s + scheme + u"\\shell\\open\\command"_s)
                                    .toObject();
        return key.value(u""_s).toObject().value(u"data"_s).toString();
    };
    const auto urlProtocol = [&](const QString& scheme) {
        return QJsonDocument::fromJson(home.read(home.registryFile()))
            .object()
            .value(u"keys"_s)
            .toObject()
            .value(u"Software\\Classes\\"_s + scheme)
            .toObject()
            .value(u"URL Protocol"_s)
            .toObject()
            .value(u"data"_s);
    };
    const QString binary = QFileInfo(test::ClientHome::binDir() + u"/tovra"_s).canonicalFilePath();
    for (const QString& executable : {binary, QFileInfo(moved + u"/tovra"_s).canonicalFilePath()}) {
        SCOPED_TRACE(executable.toStdString());
        output.clear();
        QProcessEnvironment env = home.environment();
        first.setProcessEnvironment(env);
        first.setWorkingDirectory(home.path(u""_s));
        first.start(executable, {});
        ASSERT_TRUE(first.waitForStarted(30000));
        ASSERT_TRUE(waitForOutput(u"[APP] tovra.startup"_s)) << output.toStdString();
        for (const QString& scheme : {u"tovra"_s, u"tovrameta"_s}) {
            EXPECT_EQ(command(scheme), u"\"%1\" \"%2\""_s.arg(executable, u"%1"_s))
                << home.read(home.registryFile()).toStdString();
            EXPECT_EQ(urlProtocol(scheme), QJsonValue(u""_s));
        }
        first.terminate();
        ASSERT_TRUE(first.waitForFinished(30000));
    }
}

TEST_F(ClientProcessTest, TheSystemsRequestToEndRunsTheExitPathWithinItsTime)
{
    storeAutoRunSettings();
    // Drawn by Qt Quick's software renderer. On the virtual display the
    // window's OpenGL is a software one, which compiles a drawing routine
    // on the render thread for each new way of drawing; the window's thread
    // waits for that frame at its next sync or when the window hides. Right
    // after the start (the warm-up's frames) and beside a loaded machine one
    // such frame took 1.8 s, so the request to end or the window's close
    // waited that long whatever the exit path did. The times checked here
    // are the exit path's own; the forced end bounds the rest.
    QProcessEnvironment software;
    software.insert(u"QT_QUICK_BACKEND"_s, u"software"_s);
    launch(first, {}, software);
    ASSERT_TRUE(waitForOutput(u"[APP] tovra.startup"_s)) << output.toStdString();
    // Started at launch: the system proxy points at the core.
    ASSERT_TRUE(test::waitUntil([&] { return proxyEnable() == 1; }, 20s))
        << home.read(home.registryFile()).toStdString();
    const QList<qint64> cores = coreChildren(first.processId());
    ASSERT_EQ(cores.size(), 1);

    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(test::waitUntil([&] { return first.state() == QProcess::NotRunning; }));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    output += QString::fromUtf8(first.readAllStandardOutput());
    EXPECT_TRUE(output.contains(u"\n[APP] exit\n"_s)) << output.toStdString();
    // The exit's own times, as the client measured them: how long the
    // request waited for the exit path to begin, and the path from there to
    // the end of its steps. The process's teardown and how late a loaded
    // machine lets this test see the end are not part of them. Together
    // they stay within the forced end's time: a path that runs past the
    // forced end writes no such line, and each step's time says which one
    // held it.
    const auto loggedMs = [&](const QString& line) -> std::optional<qint64> {
        const QRegularExpressionMatch match = QRegularExpression(u"\n\\[APP\\] "_s + line + u"\n"_s).match(output);
        return match.hasMatch() ? std::optional(match.captured(1).toLongLong()) : std::nullopt;
    };
    const std::optional<qint64> waited = loggedMs(u"exit began (-?\\d+) ms after the system's request to end"_s);
    const std::optional<qint64> took = loggedMs(u"exit path took (\\d+) ms"_s);
    EXPECT_TRUE(waited && took) << output.toStdString();
    if (waited && took) {
        EXPECT_GE(*waited, 0);
        EXPECT_LE(*waited + *took, 3000) << output.toStdString();
    }
    // Also when the forced end cut the path: the system proxy is put back
    // and the core went with the client.
    EXPECT_EQ(proxyEnable(), 0);
    EXPECT_TRUE(test::waitUntil([&] { return !QFileInfo::exists(u"/proc/%1/exe"_s.arg(cores.first())); }, 20s));
}

} // namespace
} // namespace tovra
