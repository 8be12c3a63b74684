// The executable as a user starts it: offscreen, in a home of its own,
// against the stand-in core and without a helper service. Two launches in
// one home, a lock file nobody holds, and the system's request to end.
#include "client_home.h"

#include "support/child_processes.h"
#include "support/wait_until.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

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

    void launch(QProcess& process, const QStringList& arguments = {})
    {
        process.setProcessEnvironment(home.environment());
        process.setWorkingDirectory(home.path(u""_s));
        process.start(test::ClientHome::binDir() + u"/tovra"_s, arguments);
        ASSERT_TRUE(process.waitForStarted(5000));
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

    // Settings of the current layout with the proxy started at launch.
    void storeAutoRunSettings()
    {
        const QJsonObject config{{u"appSettingProps"_s, QJsonObject{{u"autoRun"_s, true}}},
                                 {u"networkProps"_s, QJsonObject{{u"systemProxy"_s, true}}}};
        const QJsonObject stored{
            {u"version"_s, 1}, {u"config"_s, QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact))}};
        home.write(home.homeFile(u"shared_preferences.json"_s), QJsonDocument(stored).toJson());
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
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
    EXPECT_EQ(test::childProcesses(coreExecutable(), second.processId()), 0);
    EXPECT_EQ(home.snapshot(), before);
    EXPECT_EQ(first.state(), QProcess::Running);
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

TEST_F(ClientProcessTest, TheSystemsRequestToEndRunsTheExitPathWithinItsTime)
{
    storeAutoRunSettings();
    launch(first);
    ASSERT_TRUE(waitForOutput(u"[APP] tovra.startup"_s)) << output.toStdString();
    // Started at launch: the system proxy points at the core.
    ASSERT_TRUE(test::waitUntil([&] { return proxyEnable() == 1; }, 20s))
        << home.read(home.registryFile()).toStdString();
    const QList<qint64> cores = coreChildren(first.processId());
    ASSERT_EQ(cores.size(), 1);

    QElapsedTimer took;
    took.start();
    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(test::waitUntil([&] { return first.state() == QProcess::NotRunning; }, 10s));
    EXPECT_LE(took.elapsed(), 3500);
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    output += QString::fromUtf8(first.readAllStandardOutput());
    EXPECT_TRUE(output.contains(u"\n[APP] exit\n"_s)) << output.toStdString();
    EXPECT_EQ(proxyEnable(), 0);
    // The core went with the client.
    EXPECT_TRUE(test::waitUntil([&] { return !QFileInfo::exists(u"/proc/%1/exe"_s.arg(cores.first())); }, 5s));
}

} // namespace
} // namespace tovra
