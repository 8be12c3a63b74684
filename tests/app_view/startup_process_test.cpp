// The executable as a user starts it: offscreen, in a home of its own,
// against the stand-in core and without a helper service.
#include "support/child_processes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

class StartupProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        QDir().mkpath(home());
    }
    void TearDown() override
    {
        if (client.state() != QProcess::NotRunning) {
            client.terminate();
            if (!client.waitForFinished(5000))
                client.kill();
            client.waitForFinished(2000);
        }
    }

    QString home() const { return root.filePath(u"data/tovra"_s); }
    QString homeFile(const QString& name) const { return QDir(home()).filePath(name); }
    QString recordPath() const { return root.filePath(u"core-requests"_s); }

    void start(const QStringList& extraEnv = {}, QString program = binDir() + u"/tovra"_s)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The in-process tests of this binary point the bridge and the core
        // link somewhere of their own; the client starts as a user starts it.
        for (const QString& key : env.keys())
            if (key.startsWith(u"TOVRA_"_s) && key != u"TOVRA_BIN_DIR"_s)
                env.remove(key);
        env.insert(u"XDG_DATA_HOME"_s, root.filePath(u"data"_s));
        env.insert(u"XDG_CACHE_HOME"_s, root.filePath(u"cache"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, root.filePath(u"config"_s));
        env.insert(u"XDG_RUNTIME_DIR"_s, root.filePath(u"run"_s));
        QDir().mkpath(root.filePath(u"run"_s));
        QFile::setPermissions(root.filePath(u"run"_s),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"TOVRA_FAKE_CORE_RECORD"_s, recordPath());
        for (const QString& pair : extraEnv)
            env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        client.setProcessEnvironment(env);
        client.setWorkingDirectory(root.path());
        client.start(program, {});
        ASSERT_TRUE(client.waitForStarted(30000));
    }
    static QString binDir() { return qEnvironmentVariable("TOVRA_BIN_DIR"); }

    bool waitForOutput(const QString& part, int ms)
    {
        return QTest::qWaitFor(
                   [&] {
                       output += QString::fromUtf8(client.readAllStandardOutput());
                       return output.contains(part) || client.state() == QProcess::NotRunning;
                   },
                   ms)
               && output.contains(part);
    }

    // Every file under the home folder with its bytes.
    QMap<QString, QByteArray> snapshot() const
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(root.filePath(u"data"_s), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            files.insert(path, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
        }
        return files;
    }

    // The running stand-in cores whose parent is the client.
    int coreChildren() const
    {
        return tovra::test::childProcesses(QFileInfo(binDir() + u"/tovraCore.exe"_s).canonicalFilePath(),
                                           client.processId());
    }

    // The client shows its error screen: it stays up and never attaches.
    void expectErrorScreen()
    {
        EXPECT_FALSE(waitForOutput(u"tovra.startup"_s, 3000)) << output.toStdString();
        EXPECT_EQ(client.state(), QProcess::Running) << client.readAllStandardError().toStdString();
    }

    QTemporaryDir root;
    QProcess client;
    QString output;
};

qint64 profileRows(const QString& path)
{
    sqlite3* db = nullptr;
    qint64 rows = -1;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM profiles", -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            rows = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

} // namespace

TEST_F(StartupProcessTest, AFirstRunInAnEmptyHomeStartsTheCoreAndAttaches)
{
    start();
    ASSERT_TRUE(waitForOutput(u"tovra.startup"_s, 20000))
        << output.toStdString() << client.readAllStandardError().toStdString();
    // Nothing logged before the attach reached the log; the attach's own line
    // is the first, lines after it are kept.
    EXPECT_TRUE(output.startsWith(u"[APP] tovra.startup attached in "_s)) << output.toStdString();
    EXPECT_TRUE(output.contains(u"core connected, 0 failed step(s)"_s)) << output.toStdString();
    EXPECT_TRUE(waitForOutput(u"[APP] initAppLinksListen"_s, 5000)) << output.toStdString();

    QFile prefs(homeFile(u"shared_preferences.json"_s));
    ASSERT_TRUE(prefs.open(QIODevice::ReadOnly));
    const QJsonObject stored = QJsonDocument::fromJson(prefs.readAll()).object();
    EXPECT_EQ(stored.value(u"version"_s).toInt(), 1);
    const QJsonObject config = QJsonDocument::fromJson(stored.value(u"config"_s).toString().toUtf8()).object();
    EXPECT_TRUE(config.contains(u"appSettingProps"_s));
    EXPECT_TRUE(config.value(u"currentProfileId"_s).isNull());
    EXPECT_EQ(profileRows(homeFile(u"database.sqlite"_s)), 0);

    EXPECT_EQ(coreChildren(), 1);
    QFile record(recordPath());
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const QByteArray requests = record.readAll();
    EXPECT_TRUE(requests.contains(R"("method":"initClash")")) << requests.toStdString();
    EXPECT_TRUE(requests.contains(R"(\"version\":10)")) << requests.toStdString();
}

TEST_F(StartupProcessTest, ALaunchWhileAnotherHoldsTheLockEndsAtOnceAndTouchesNothing)
{
    QFile prefs(homeFile(u"shared_preferences.json"_s));
    ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
    prefs.write(R"({"config":"{\"proxiesStyle\":{\"type\":\"list\"}}","clash_config":"{}"})");
    prefs.close();
    const int fd = ::open(QFile::encodeName(homeFile(u"tovra.lock"_s)).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const auto before = snapshot();

    start();
    ASSERT_TRUE(client.waitForFinished(30000));
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 0);
    EXPECT_EQ(snapshot(), before);
    ::close(fd);
}

TEST_F(StartupProcessTest, AMissingBridgeLibraryShowsTheErrorScreen)
{
    // A copy of the client in a folder without the bridge library beside it.
    const QString lonely = root.filePath(u"lonely/tovra"_s);
    ASSERT_TRUE(QDir().mkpath(root.filePath(u"lonely"_s)));
    ASSERT_TRUE(QFile::copy(binDir() + u"/tovra"_s, lonely));
    start({}, lonely);
    expectErrorScreen();
}

TEST_F(StartupProcessTest, AnUnopenableDatabaseShowsTheErrorScreen)
{
    ASSERT_TRUE(QDir().mkpath(homeFile(u"database.sqlite"_s)));
    start();
    expectErrorScreen();
}

TEST_F(StartupProcessTest, ADamagedVersionOneSettingsValueShowsTheErrorScreen)
{
    QFile prefs(homeFile(u"shared_preferences.json"_s));
    ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
    prefs.write(R"({"version":1,"config":"{\"overrideDns\":\"yes\"}"})");
    prefs.close();
    const auto before = snapshot();
    start();
    expectErrorScreen();
    EXPECT_EQ(snapshot().value(homeFile(u"shared_preferences.json"_s)),
              before.value(homeFile(u"shared_preferences.json"_s)));
}

TEST_F(StartupProcessTest, PreferencesThatDoNotOpenEndTheClientWithExitCodeZero)
{
    // The client asks whether to clear the cache and waits for the answer,
    // with the core not started. Asked by the system to end meanwhile, it
    // ends in order: nothing is deleted, exit code 0.
    ASSERT_TRUE(QDir().mkpath(homeFile(u"shared_preferences.json"_s)));
    start();
    // The first write of the system proxy (cleared at start) shows that the
    // client's channels, and so its handling of the termination signal, run.
    const QString registry = root.filePath(u"config/tovra/registry.json"_s);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QFile file(registry);
            return client.state() != QProcess::Running
                   || (file.open(QIODevice::ReadOnly) && file.readAll().contains("ProxyEnable"));
        },
        15000));
    EXPECT_EQ(client.state(), QProcess::Running);
    EXPECT_EQ(coreChildren(), 0);
    client.terminate();
    ASSERT_TRUE(client.waitForFinished(30000)) << output.toStdString();
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 0);
    EXPECT_TRUE(QFileInfo(homeFile(u"shared_preferences.json"_s)).isDir());
    EXPECT_EQ(coreChildren(), 0);
}
