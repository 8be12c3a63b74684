// Two real processes of instance_peer (a client's start-up as far as the lock
// and links go), and the link socket attacked directly.
#include "platform/single_instance/app_link_server.h"
#include "platform/single_instance/link_manager.h"
#include "platform/single_instance/single_instance_lock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

namespace tovra::platform {
namespace {

using namespace std::chrono_literals;

class SingleInstanceTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString home = root.path() + "/home";
    QString runtime = root.path() + "/runtime";
    QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");

    void SetUp() override
    {
        QDir().mkpath(home);
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    }
    void TearDown() override
    {
        for (auto& p : peers) {
            p->closeWriteChannel();
            if (!p->waitForFinished(5000))
                p->kill();
            p->waitForFinished(5000);
        }
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
    }

    QProcess* start(const QString& homeDir, const QString& link = {})
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime);
        p->setProcessEnvironment(env);
        QStringList args{homeDir};
        if (!link.isEmpty())
            args << link;
        p->start(qEnvironmentVariable("TOVRA_TEST_BIN_DIR") + "/instance_peer", args);
        EXPECT_TRUE(p->waitForStarted(30000));
        peers.push_back(std::move(p));
        return peers.back().get();
    }
    // Reads the peer's output until a line starting with `prefix` (true) or
    // the time is up (false); every line read lands in `lines`.
    bool waitForLine(QProcess* p, const QString& prefix, QStringList& lines, int ms = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            while (p->canReadLine()) {
                const QString line = QString::fromUtf8(p->readLine()).trimmed();
                lines << line;
                if (line.startsWith(prefix))
                    return true;
            }
            const int left = ms - int(timer.elapsed());
            if (left <= 0 || !p->waitForReadyRead(left))
                return false;
        }
    }
    QStringList homeListing() const
    {
        QStringList out;
        for (const QFileInfo& info : QDir(home).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            out << info.fileName() + ":" + QString::number(info.size());
        return out;
    }

    std::vector<std::unique_ptr<QProcess>> peers;
};

TEST_F(SingleInstanceTest, ASecondLaunchForwardsItsLinkAndExitsZeroChangingNothing)
{
    QProcess* first = start(home);
    QStringList lines;
    ASSERT_TRUE(waitForLine(first, "ready", lines)) << first->readAllStandardError().toStdString();
    const QStringList before = homeListing();
    EXPECT_EQ(before, QStringList{"tovra.lock:0"});

    QProcess* second = start(home, "tovra://install-config?url=https%3A%2F%2Fa.test%2Fs%3Ftoken%3Dx");
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(second->readAllStandardError().trimmed(), "forwarded");
    EXPECT_EQ(homeListing(), before);

    ASSERT_TRUE(waitForLine(first, "offer ", lines)) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.last(), "offer https://a.test/s?token=x");
    EXPECT_TRUE(lines.contains("log [APP] onAppLink: tovra://install-config")) << lines.join('\n').toStdString();

    // A "file:" address is only logged.
    QProcess* third = start(home, "tovra://install-config?url=file%3A%2F%2F%2Fetc%2Fpasswd%3Ftoken%3Dy");
    ASSERT_TRUE(third->waitForFinished(30000));
    EXPECT_EQ(third->exitCode(), 0);
    ASSERT_TRUE(waitForLine(first, "log [APP] onAppLink: the offered address", lines));
    // Another scheme is refused by the running client; the launch still ends 0.
    QProcess* fourth = start(home, "https://a.test/?token=z");
    ASSERT_TRUE(fourth->waitForFinished(30000));
    EXPECT_EQ(fourth->exitCode(), 0);
    EXPECT_TRUE(fourth->readAllStandardError().startsWith("not forwarded"));

    first->closeWriteChannel();
    ASSERT_TRUE(first->waitForFinished(30000));
    lines << QString::fromUtf8(first->readAllStandardOutput()).split('\n');
    EXPECT_EQ(lines.filter("offer ").size(), 1);
    for (const QString& line : lines.filter("log "))
        EXPECT_FALSE(line.contains("token")) << line.toStdString();
}

TEST_F(SingleInstanceTest, TheStartLinkWaitsForTheListener)
{
    QProcess* first = start(home, "tovrameta://install-config?url=https%3A%2F%2Fb.test%2Fsub");
    QStringList lines;
    ASSERT_TRUE(waitForLine(first, "ready", lines));
    EXPECT_TRUE(lines.contains("offer https://b.test/sub")) << lines.join('\n').toStdString();
}

TEST_F(SingleInstanceTest, ALockOfAKilledRunIsGranted)
{
    QProcess* first = start(home);
    QStringList lines;
    ASSERT_TRUE(waitForLine(first, "ready", lines));
    first->kill(); // SIGKILL: no clean-up of the file or the socket
    ASSERT_TRUE(first->waitForFinished(30000));
    ASSERT_TRUE(QFile::exists(home + "/tovra.lock"));

    QProcess* next = start(home, "tovra://install-config?url=https%3A%2F%2Fc.test%2F");
    lines.clear();
    ASSERT_TRUE(waitForLine(next, "ready", lines)) << next->readAllStandardError().toStdString();
    EXPECT_TRUE(lines.contains("offer https://c.test/"));
    // and it serves links again on the socket the killed run left behind
    QString error;
    EXPECT_TRUE(forwardAppLink(AppLinkServer::socketPathFor(home + "/tovra.lock"),
                               "tovra://install-config?url=https%3A%2F%2Fd.test%2F", 10s, &error))
        << error.toStdString();
    EXPECT_TRUE(waitForLine(next, "offer https://d.test/", lines));
}

TEST_F(SingleInstanceTest, AnyOtherLockFailureIsAnErrorNotACleanExit)
{
    QFile blocker(root.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QProcess* underFile = start(root.path() + "/file/home");
    ASSERT_TRUE(underFile->waitForFinished(30000));
    EXPECT_EQ(underFile->exitCode(), 1);
    EXPECT_TRUE(underFile->readAllStandardError().startsWith("error: cannot open the lock file"));

    // A folder (or anything but a plain file) at the lock's name.
    QDir().mkpath(home + "/tovra.lock");
    SingleInstanceLock dirLock(home + "/tovra.lock");
    EXPECT_EQ(dirLock.acquire().outcome, SingleInstanceLock::Outcome::failed);
    // A link planted at the lock's name is not followed.
    QDir(home).rmdir("tovra.lock");
    ASSERT_TRUE(QFile::link(root.path() + "/target", home + "/tovra.lock"));
    SingleInstanceLock linked(home + "/tovra.lock");
    const auto result = linked.acquire();
    EXPECT_EQ(result.outcome, SingleInstanceLock::Outcome::failed);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_FALSE(QFile::exists(root.path() + "/target"));
}

TEST_F(SingleInstanceTest, TheLockIsHeldInThisProcessAndNotInherited)
{
    auto lock = std::make_unique<SingleInstanceLock>(home + "/tovra.lock");
    ASSERT_EQ(lock->acquire().outcome, SingleInstanceLock::Outcome::acquired);
    EXPECT_EQ(lock->acquire().outcome, SingleInstanceLock::Outcome::acquired); // asking again
    EXPECT_EQ(QFileInfo(home + "/tovra.lock").size(), 0);
    // Another open file of the same lock sees it held.
    SingleInstanceLock other(home + "/tovra.lock");
    EXPECT_EQ(other.acquire().outcome, SingleInstanceLock::Outcome::heldByOther);
    // A started child (the core) does not keep it: once ours is released,
    // others get it while the child still runs.
    QProcess child;
    child.start("sleep", {"30"});
    ASSERT_TRUE(child.waitForStarted());
    lock.reset();
    EXPECT_EQ(other.acquire().outcome, SingleInstanceLock::Outcome::acquired);
    child.kill();
    child.waitForFinished();
}

TEST_F(SingleInstanceTest, AForwardWaitsForAHolderThatIsStillStarting)
{
    const QString path = AppLinkServer::socketPathFor(home + "/tovra.lock");
    const QString link = "tovra://install-config?url=https%3A%2F%2Fa.test%2F";
    QString error;
    // Nobody listens at all: it gives up when the time is up.
    EXPECT_FALSE(forwardAppLink(path, link, 300ms, &error));
    EXPECT_FALSE(error.isEmpty());

    // The holder starts listening a little after the launch tries.
    AppLinkServer server(path);
    QSignalSpy received(&server, &AppLinkServer::linkReceived);
    bool forwarded = false;
    std::unique_ptr<QThread> launch(QThread::create([&] { forwarded = forwardAppLink(path, link, 10s, &error); }));
    launch->start();
    QTimer::singleShot(200ms, &server, [&] { EXPECT_TRUE(server.listen()); });
    while (!launch->isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    launch->wait();
    EXPECT_TRUE(forwarded) << error.toStdString();
    EXPECT_TRUE(received.size() == 1 || received.wait(2000));
}

class AppLinkServerTest : public SingleInstanceTest {
protected:
    void SetUp() override
    {
        SingleInstanceTest::SetUp();
        server = std::make_unique<AppLinkServer>(socketPath);
        server->setReadTimeout(300ms);
        ASSERT_TRUE(server->listen());
    }
    // A later launch forwards the link from its own thread while this one
    // serves (and does `meanwhile` between its events).
    bool forwardFromALaunch(const QString& link, std::chrono::milliseconds timeout, QString* error,
                            const std::function<void()>& meanwhile = {})
    {
        bool forwarded = false;
        std::unique_ptr<QThread> launch(
            QThread::create([&] { forwarded = forwardAppLink(socketPath, link, timeout, error); }));
        launch->start();
        while (!launch->isFinished()) {
            if (meanwhile)
                meanwhile();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        launch->wait();
        return forwarded;
    }
    QString socketPath = AppLinkServer::socketPathFor(home + "/tovra.lock");
    std::unique_ptr<AppLinkServer> server;
};

TEST_F(AppLinkServerTest, RefusesWhatIsNoLinkOfOurs)
{
    QSignalSpy received(server.get(), &AppLinkServer::linkReceived);
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const QList<Case> cases{
        {"another scheme", "file:///etc/passwd\n"},
        {"no URL", "tovra\n"},
        {"control character", "tovra://install-config?\x01\n"},
        {"not UTF-8", "tovra://x/\xff\xfe\n"},
        {"empty", "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        ASSERT_TRUE(socket.waitForConnected(30000));
        socket.write(c.bytes);
        QElapsedTimer timer;
        timer.start();
        while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState && timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(socket.readLine(), "0\n");
    }
    EXPECT_EQ(received.size(), 0);
}

TEST_F(AppLinkServerTest, DropsOversizedSlowAndSurplusConnectionsAndStillServes)
{
    QSignalSpy received(server.get(), &AppLinkServer::linkReceived);
    auto connectOne = [&] {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(socketPath);
        EXPECT_TRUE(socket->waitForConnected(30000));
        return socket;
    };
    // 1 MiB without a line end, and a line just over 8 KiB.
    auto huge = connectOne();
    huge->write(QByteArray(1 << 20, 'a'));
    auto over = connectOne();
    over->write("tovra://x/" + QByteArray(AppLinkServer::maxLinkSize, 'a') + "\n");
    // Many that never send anything.
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < 20; ++i)
        idle.push_back(connectOne());

    QElapsedTimer timer;
    timer.start();
    auto allClosed = [&] {
        if (huge->state() != QLocalSocket::UnconnectedState || over->state() != QLocalSocket::UnconnectedState)
            return false;
        for (auto& s : idle)
            if (s->state() != QLocalSocket::UnconnectedState)
                return false;
        return true;
    };
    while (!allClosed() && timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        huge->waitForDisconnected(1);
    }
    EXPECT_TRUE(allClosed());
    EXPECT_EQ(received.size(), 0);

    // A link of exactly the limit is still taken, from a blocking client in
    // another thread of control: a forwarding launch.
    const QString atLimit = "tovra://x/" + QString(AppLinkServer::maxLinkSize - 10, 'b');
    QString error;
    EXPECT_TRUE(forwardFromALaunch(atLimit, 10s, &error)) << error.toStdString();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().first().toString(), atLimit);
}

TEST_F(AppLinkServerTest, ATrickleIsCutOffAtTheLimitAllTheSame)
{
    QLocalSocket trickle;
    trickle.connectToServer(socketPath);
    ASSERT_TRUE(trickle.waitForConnected(30000));
    QElapsedTimer timer;
    timer.start();
    // A byte every 20 ms, never a line end: well past the 300 ms limit if
    // every byte renewed it.
    while (trickle.state() == QLocalSocket::ConnectedState && timer.elapsed() < 10000) {
        trickle.write("a");
        trickle.flush();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        trickle.waitForDisconnected(20);
    }
    EXPECT_EQ(trickle.state(), QLocalSocket::UnconnectedState);
    EXPECT_LT(timer.elapsed(), 10000);
}

TEST_F(AppLinkServerTest, PeersHoldingConnectionsCannotKeepALaterLaunchOut)
{
    // Nothing held is dropped for its time here: only the room made for new
    // connections lets the launch in.
    server->setReadTimeout(10min);
    QSignalSpy received(server.get(), &AppLinkServer::linkReceived);
    std::vector<std::unique_ptr<QLocalSocket>> held;
    auto hold = [&](const QByteArray& begun) {
        auto socket = std::make_unique<QLocalSocket>();
        QLocalSocket* raw = socket.get();
        QObject::connect(raw, &QLocalSocket::connected, raw, [raw, begun] { raw->write(begun); });
        raw->connectToServer(socketPath);
        held.push_back(std::move(socket));
    };
    // Silent ones and ones that began a line, three times the connections
    // served at once, all accepted before the launch comes.
    for (int i = 0; i < 3 * AppLinkServer::maxConnections; ++i)
        hold(i % 2 ? QByteArray() : QByteArray("tovra://install-config?url="));
    QTest::qWait(200);

    // The peer goes on opening connections while the launch forwards.
    const QString link = "tovra://install-config?url=https%3A%2F%2Flater.test%2F";
    QString error;
    EXPECT_TRUE(forwardFromALaunch(link, 10s, &error, [&] {
        if (held.size() < 200)
            hold("tovra://");
    })) << error.toStdString();
    ASSERT_TRUE(received.size() == 1 || received.wait(5000));
    EXPECT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().first().toString(), link);
}

TEST(LinkManagerTest, OffersOnlyHttpAddressesOfInstallConfigLinks)
{
    struct Case {
        const char* link;
        std::optional<QString> offered;
    };
    const QList<Case> cases{
        {"tovra://install-config?url=https%3A%2F%2Fa.test%2Fs%3Ftoken%3Dx", "https://a.test/s?token=x"},
        {"tovrameta://install-config?url=http%3A%2F%2Fa.test%3A8080%2Fs", "http://a.test:8080/s"},
        {"tovra://install-config?name=x&url=HTTPS%3A%2F%2Fa.test", "HTTPS://a.test"},
        {"tovra://install-config?url=file%3A%2F%2F%2Fetc%2Fpasswd", std::nullopt},
        {"tovra://install-config?url=https%3A%2F%2F%2Fno-host", std::nullopt},
        {"tovra://install-config?url=javascript%3Aalert(1)", std::nullopt},
        {"tovra://install-config?other=https%3A%2F%2Fa.test", std::nullopt},
        {"tovra://install-config", std::nullopt},
        {"tovra://other?url=https%3A%2F%2Fa.test", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinkManager::installConfigUrl(c.link), c.offered) << c.link;

    EXPECT_EQ(LinkManager::loggable("tovra://install-config?url=https%3A%2F%2Fa.test%2Fs%3Ftoken%3Dx#frag"),
              "tovra://install-config");
    EXPECT_EQ(LinkManager::loggable("tovra://user:secret@install-config/p?token=x"), "tovra://install-config/p");
}

TEST(LinkManagerTest, ANewListenerReplacesTheOldAndPendingLinksWait)
{
    LinkManager links;
    QStringList first;
    QStringList second;
    // Past the limit the newest are kept, in the order they came.
    QStringList kept;
    for (int i = 0; i < LinkManager::maxPending + 5; ++i) {
        links.receive("tovra://install-config?url=https%3A%2F%2Fa.test%2Fn" + QString::number(i));
        if (i >= 5)
            kept << "https://a.test/n" + QString::number(i);
    }
    links.initAppLinksListen([&](const QString& url) { first << url; });
    EXPECT_EQ(first, kept);
    links.initAppLinksListen([&](const QString& url) { second << url; });
    links.receive("tovra://install-config?url=https%3A%2F%2Fa.test%2F2");
    EXPECT_EQ(first.size(), LinkManager::maxPending);
    EXPECT_EQ(second, QStringList{"https://a.test/2"});
    links.destroy();
    links.receive("tovra://install-config?url=https%3A%2F%2Fa.test%2F3");
    EXPECT_EQ(second.size(), 1);
}

} // namespace
} // namespace tovra::platform
