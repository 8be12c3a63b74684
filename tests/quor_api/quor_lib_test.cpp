/*
 * Tests the loading of the bridge library and the local server it runs for a core, with
 * QuorTestPeer connecting as that core. The loading tests each make their own QuorLib, while the
 * bridge tests share quorLib(), initialised once, and stop its server before they end. A channel
 * reports events as typed frames: 0 once the server listens, 1 when a peer connects, 3 for each
 * message, 4 for an error and 2 when the connection ends. Tests wait for frame 0 before
 * connecting, because a peer has nothing to reach earlier.
 */
#include "platform/quor_api/quor_abi.h"
#include "quor_api/quor_lib.h"

#include "support/quor_test_peer.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <sys/stat.h>

using namespace tovra;
using tovra::test::QuorTestPeer;
using tovra::test::runTask;
using tovra::test::waitUntil;

namespace {

// Keeps what a channel emits, in order. The connected lambdas point at this object, so declare it
// before the channel: it is then destroyed after it.
struct Recorder {
    QList<QByteArray> frames;
    QStringList errors;
    void attach(QuorFrameChannel* channel)
    {
        QObject::connect(channel, &QuorFrameChannel::frame, channel, [this](unsigned char type, const QByteArray& p) {
            // The type goes in front of the payload so that a whole frame can be compared as one
            // byte array.
            frames.append(QByteArray(1, char(type)) + p);
        });
        QObject::connect(channel, &QuorFrameChannel::error, channel, [this](const QString& e) { errors.append(e); });
    }
    bool hasFrame(const QByteArray& frame) const { return frames.contains(frame); }
};

// Builds the form Recorder stores; without a payload it also stands for an empty message, as
// frame(3) does.
QByteArray frame(int type, const QByteArray& payload = {}) { return QByteArray(1, char(type)) + payload; }

class BridgeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        tovra::test::useBuiltBridge();
        // A second init throws, so this must be skipped when the shared library object is already
        // set up, as when the suite is repeated in one process.
        if (!quorLib().isInitialized())
            runTask(quorLib().init());
    }
};

TEST(QuorLibLoading, refusesALibraryOfAnotherBinding)
{
    qputenv(QuorLib::libraryDirEnv, TOVRA_BAD_QUOR_DIR);
    QuorLib lib;
    try {
        runTask(lib.init());
        FAIL() << "init succeeded";
    } catch (const QuorStateError& e) {
        std::string text = e.what();
        // The refusal has to name the fingerprint this side was built with, so that a mismatch can
        // be told from the text alone.
        EXPECT_NE(text.find(std::to_string(QUOR_API_BINDING_FINGERPRINT)), std::string::npos) << text;
        EXPECT_NE(text.find("7"), std::string::npos) << text;
    }
    qunsetenv(QuorLib::libraryDirEnv);
}

TEST(QuorLibLoading, neverLoadsALibraryPlantedInTheWorkingDirectory)
{
    QTemporaryDir planted;
    // Asserted because the test would prove nothing if no library had been planted. The copy goes
    // both directly into the folder and into a build-tree path below it.
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("TOVRA_BIN_DIR") + u"/libquor_api.so"_qs,
                            planted.filePath(u"libquor_api.so"_qs)));
    ASSERT_TRUE(QDir(planted.filePath(u"quor/target/release"_qs)).mkpath(u"."_qs));
    QFile::copy(planted.filePath(u"libquor_api.so"_qs), planted.filePath(u"quor/target/release/libquor_api.so"_qs));
    const QString before = QDir::currentPath();
    QDir::setCurrent(planted.path());
    // With the variable unset the default path applies, and that starts from the application's
    // folder, which the change of working directory does not move.
    qunsetenv(QuorLib::libraryDirEnv);

    EXPECT_EQ(QuorLib::libraryPath(), QCoreApplication::applicationDirPath() + u"/libquor_api.so"_qs);
    QuorLib lib; // the test binary's folder holds no library
    EXPECT_THROW(runTask(lib.init()), QuorCallError);
    // The working directory belongs to the whole process, so later tests need it back.
    QDir::setCurrent(before);
}

TEST(QuorLibLoading, callsBeforeInitialisationAndASecondInitFailWithAStateError)
{
    QuorLib lib;
    // Returns a channel and not a task, so the error must come out of the call itself; the other
    // two are checked by running their tasks.
    EXPECT_THROW(lib.restartIpcServer(u"\\\\.\\pipe\\tovraCore_1"_qs), QuorStateError);
    EXPECT_THROW(runTask(lib.sendIpcMessage("x")), QuorStateError);
    EXPECT_THROW(runTask(lib.stopIpcServer()), QuorStateError);

    tovra::test::useBuiltBridge();
    QuorLib twice;
    runTask(twice.init());
    EXPECT_THROW(runTask(twice.init()), QuorStateError);
}

TEST_F(BridgeTest, servesOneCoreAfterAnotherWithFramesAsTabled)
{
    // The process id keeps the names of parallel test runs apart: 123456 gives tovraCore_3456.
    const QString name = u"\\\\.\\pipe\\tovraCore_"_qs + QString::number(QCoreApplication::applicationPid() % 10000);
    Recorder rec;
    auto channel = quorLib().restartIpcServer(name);
    rec.attach(channel.get());
    ASSERT_TRUE(waitUntil([&] { return rec.hasFrame(frame(0)); }));

    // The socket lives in a folder only this user can open.
    const std::string path = platform::quorSocketPath(name.toStdString());
    struct stat folder {};
    ASSERT_EQ(::stat(platform::quorSocketFolder().c_str(), &folder), 0);
    // The mask drops the file type bits and leaves the permissions: everything for the owner,
    // nothing for group or others.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_NE(path.find("tovraCore_"), std::string::npos);

    {
        // The inner scope matters: leaving it destroys the peer, and that disconnect is what
        // brings frame 2 below.
        QuorTestPeer core(name);
        ASSERT_TRUE(waitUntil([&] { return rec.hasFrame(frame(1)); }));
        // Two messages in one write, one split over two writes, one empty.
        core.sendRaw(QuorTestPeer::framed("{\"a\":1}") + QuorTestPeer::framed("\xe4\xbd\xa0"));
        std::string split = QuorTestPeer::framed(std::string(100000, 'x'));
        // Only the first 7 bytes go out here, so the reader has to keep an unfinished message
        // until the next write.
        core.sendRaw(split.substr(0, 7));
        core.sendRaw(split.substr(7) + QuorTestPeer::framed(""));
        // Six are the listening and connected frames plus four messages, which therefore sit at 2
        // to 5 in the order sent.
        ASSERT_TRUE(waitUntil([&] { return rec.frames.size() >= 6; }));
        EXPECT_EQ(rec.frames[2], frame(3, "{\"a\":1}"));
        EXPECT_EQ(rec.frames[3], frame(3, "\xe4\xbd\xa0"));
        EXPECT_EQ(rec.frames[4], frame(3, QByteArray(100000, 'x')));
        EXPECT_EQ(rec.frames[5], frame(3));

        runTask(quorLib().sendIpcMessage("{\"method\":\"getTraffic\"}"));
        EXPECT_EQ(core.readMessage(), "{\"method\":\"getTraffic\"}");
    }
    ASSERT_TRUE(waitUntil([&] { return rec.hasFrame(frame(2)); }));

    // The next core is accepted under the same name.
    rec.frames.clear();
    // The list was emptied just before, so the frame 1 awaited next can only come from this
    // connection.
    QuorTestPeer next(name);
    ASSERT_TRUE(waitUntil([&] { return rec.hasFrame(frame(1)); }));
    next.sendMessage("again");
    ASSERT_TRUE(waitUntil([&] { return rec.hasFrame(frame(3, "again")); }));

    runTask(quorLib().stopIpcServer());
    struct stat st {};
    // Stopping must remove the socket file, so looking it up has to fail.
    EXPECT_NE(::stat(path.c_str(), &st), 0) << "socket left behind";
}

TEST_F(BridgeTest, aBrokenLengthEndsTheConnectionWithAnErrorFrame)
{
    const QString name = u"\\\\.\\pipe\\tovraCore_broken"_qs;
    Recorder rec;
    auto channel = quorLib().restartIpcServer(name);
    rec.attach(channel.get());
    ASSERT_TRUE(waitUntil([&] { return rec.hasFrame(frame(0)); }));
    QuorTestPeer core(name);
    // Four bytes with all bits set announce a length beyond what is accepted; the connection ends
    // without any payload being sent.
    core.sendRaw(std::string("\xff\xff\xff\xff", 4));
    ASSERT_TRUE(waitUntil([&] { return rec.hasFrame(frame(2)); }));
    // The frame is searched by its type byte because its text is not known in full. No further
    // wait is needed: the error has to be there by the time the end is reported.
    auto error = std::find_if(rec.frames.begin(), rec.frames.end(), [](auto& f) { return f.startsWith('\x04'); });
    ASSERT_NE(error, rec.frames.end());
    EXPECT_TRUE(error->contains("too large"));
    runTask(quorLib().stopIpcServer());
}

TEST_F(BridgeTest, sendingWithoutACoreFailsAndANameInUseIsRefused)
{
    const QString name = u"\\\\.\\pipe\\tovraCore_inuse"_qs;
    Recorder first;
    auto channel = quorLib().restartIpcServer(name);
    first.attach(channel.get());
    ASSERT_TRUE(waitUntil([&] { return first.hasFrame(frame(0)); }));
    // With no peer connected the message is refused with an error, not held for a later core.
    EXPECT_THROW(runTask(quorLib().sendIpcMessage("lost")), QuorCallError);

    // Someone else serves the name: a live listener on the socket path.
    runTask(quorLib().stopIpcServer());
    // Takes the path over with a plain socket, possible once the server has stopped and removed
    // its own.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = platform::quorSocketPath(name.toStdString());
    // The structure was zeroed and one byte is left out of the copy, so the path stays terminated.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    Recorder second;
    // The call itself does not throw; the refusal arrives later through the channel's error
    // signal, and frame 0 must not come.
    auto channel2 = quorLib().restartIpcServer(name);
    second.attach(channel2.get());
    ASSERT_TRUE(waitUntil([&] { return !second.errors.isEmpty(); }));
    EXPECT_TRUE(second.errors.first().contains(u"in use"_qs)) << second.errors.first().toStdString();
    EXPECT_FALSE(second.hasFrame(frame(0)));
    ::close(fd);
    ::unlink(path.c_str());
}

} // namespace
