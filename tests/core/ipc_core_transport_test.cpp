/*
 * Checks how IPCCoreTransport turns frames into state, callbacks and a data stream. The first
 * tests hand frames directly to handleFrame, so no pipe is needed; the last one opens a real pipe
 * with init, lets a peer take the place of the core and carries a message each way before close. A
 * frame is one type byte and its payload, and both the connected state and the tasks in
 * waitConnected follow from the frames handled.
 */
#include "core/ipc_core_transport.h"

#include "support/log_capture.h"
#include "support/quor_test_peer.h"
#include "support/run_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tovra;
using namespace std::chrono_literals;
using tovra::test::LogCapture;
using tovra::test::QuorTestPeer;
using tovra::test::runTask;
using tovra::test::waitUntil;

namespace {

// The types used here are 0 ready, 1 connected, 2 disconnected, 3 data and 4 error. Type 200 may
// turn negative as a char, yet must be logged as 200.
QByteArray frame(int type, const QByteArray& payload = {}) { return QByteArray(1, char(type)) + payload; }

TEST(IPCCoreTransportFrames, actsOnEachFrameTypeAsTabled)
{
    LogCapture log;
    IPCCoreTransport transport(u"\\\\.\\pipe\\tovraCore_1"_qs);
    QList<QByteArray> data;
    int disconnections = 0;
    transport.onDisconnected = [&] { ++disconnections; };
    QSignalSpy connectedSpy(&transport, &IPCCoreTransport::connectedChanged);

    // An empty frame has no type byte to read; it is ignored without a log line.
    transport.handleFrame({});               // nothing at all
    transport.handleFrame(frame(1));         // connected before ready
    transport.handleFrame(frame(1, "junk")); // second connected: no change
    transport.handleFrame(frame(0));
    transport.handleFrame(frame(0));
    transport.handleFrame(frame(3)); // one-byte data frame
    transport.handleFrame(frame(3, "{\"a\":1}"));
    transport.handleFrame(frame(4, "boom"));
    transport.handleFrame(frame(5, "x"));
    transport.handleFrame(frame(200));
    // Listening starts only after the data frames were handled, so the stream has to keep them for
    // its first listener.
    transport.dataStream().listen([&](const QByteArray& bytes) { data.append(bytes); });

    EXPECT_TRUE(transport.isReady());
    EXPECT_TRUE(transport.isConnected());
    // The repeated connected frame is logged again but does not change the state, so the signal
    // fires once.
    EXPECT_EQ(connectedSpy.count(), 1);
    // A data frame without a payload is passed on as an empty message, not dropped.
    EXPECT_EQ(data, (QList<QByteArray>{QByteArray(), "{\"a\":1}"}));
    EXPECT_EQ(log.lines,
              (QStringList{u"IPC Connected"_qs, u"IPC Connected"_qs, u"IPC Ready"_qs, u"IPC Ready"_qs,
                           u"IPC error: boom"_qs, u"IPC unknown frame type: 5"_qs, u"IPC unknown frame type: 200"_qs}));

    // A disconnection is handled even without a connected core.
    transport.handleFrame(frame(2));
    transport.handleFrame(frame(2));
    EXPECT_FALSE(transport.isConnected());
    // The callback runs for both frames, though the second found nothing connected.
    EXPECT_EQ(disconnections, 2);
}

TEST(IPCCoreTransportFrames, aWaiterIsReleasedByWhicheverCoreConnectsNext)
{
    IPCCoreTransport transport(u"\\\\.\\pipe\\tovraCore_2"_qs);
    transport.handleFrame(frame(0));
    bool released = false;
    bool result = false;
    // This lambda is gone at the end of the statement while its coroutine is still suspended, so
    // everything it needs is passed as a parameter.
    auto waiter = [](IPCCoreTransport* t, bool* done, bool* ok) -> QCoro::Task<void> {
        *ok = co_await t->waitConnected(5s);
        *done = true;
    }(&transport, &released, &result);
    transport.handleFrame(frame(1));
    // Both frames arrive before the event loop runs again. A waiter that looked at the state only
    // on waking would find it disconnected, so the connection itself must settle the result.
    transport.handleFrame(frame(2)); // a late disconnection from the previous core
    EXPECT_TRUE(waitUntil([&] { return released; }, 20s));
    EXPECT_TRUE(result);

    bool second = false;
    // Starts as true so that the check below proves the timeout wrote false.
    bool secondOk = true;
    auto waiter2 = [](IPCCoreTransport* t, bool* done, bool* ok) -> QCoro::Task<void> {
        *ok = co_await t->waitConnected(200ms);
        *done = true;
    }(&transport, &second, &secondOk);
    EXPECT_TRUE(waitUntil([&] { return second; }, 20s));
    EXPECT_FALSE(secondOk);
}

TEST(IPCCoreTransportBridge, carriesMessagesBothWaysAndClosesForGood)
{
    tovra::test::useBuiltBridge();
    // The library is shared by the whole process and may have been set up by an earlier test.
    if (!quorLib().isInitialized())
        runTask(quorLib().init());
    // The process id keeps runs side by side from opening the same pipe.
    const QString name = u"\\\\.\\pipe\\tovraCore_t"_qs + QString::number(QCoreApplication::applicationPid());
    IPCCoreTransport transport(name);
    runTask(transport.init());
    EXPECT_TRUE(transport.isReady());

    QList<QByteArray> data;
    transport.dataStream().listen([&](const QByteArray& bytes) { data.append(bytes); });
    QuorTestPeer core(name);
    ASSERT_TRUE(runTask(transport.waitConnected(5s)));
    core.sendMessage("{\"id\":\"\"}");
    ASSERT_TRUE(waitUntil([&] { return data.size() == 1; }));
    EXPECT_EQ(data.first(), "{\"id\":\"\"}");
    transport.send(u"{\"method\":\"getIsInit\",\"data\":\"你好\"}"_qs.toUtf8());
    // The text has to cross as UTF-8: the escapes are the six bytes of 你好.
    EXPECT_EQ(core.readMessage(), "{\"method\":\"getIsInit\",\"data\":\"\xe4\xbd\xa0\xe5\xa5\xbd\"}");

    runTask(transport.close());
    EXPECT_FALSE(transport.isConnected());
    EXPECT_FALSE(transport.isReady());
    EXPECT_TRUE(transport.dataStream().isClosed());
}

} // namespace
