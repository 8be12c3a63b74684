/*
 * Tests both directions of the window channel: the client sends a corner preference to the plugin,
 * and the plugin turns termination signals into calls to the client's listeners. Signals are
 * raised in the test process itself and handled through the event loop, so a test must turn the
 * loop before it looks at what was heard.
 */
#include "platform/channels/window_ext_manager.h"
#include "platform/channels/window_ext_plugin.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>

namespace tovra::platform {
namespace {

using test::runTask;

// Appends its name to a log shared with the other listeners, so the log shows both who was called
// and in what order.
struct Listener : WindowExtListener {
    Listener(QStringList& log, QString name) : log(log), name(std::move(name)) {}
    void onShouldTerminate() override { log << name; }
    QStringList& log;
    QString name;
};

class WindowExtChannelTest : public ::testing::Test {
protected:
    // Turns the event loop until the listeners have heard `count` requests.
    bool waitForTerminations(qsizetype count)
    {
        // Limits the wait to 20 seconds, so a lost signal fails the test and does not hang it.
        QElapsedTimer timer;
        timer.start();
        while (heard.size() < count && timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return heard.size() >= count;
    }

    ChannelHub hub;
    WindowExtPlugin plugin{hub};
    WindowExtManager manager{hub};
    QStringList heard;
};

TEST_F(WindowExtChannelTest, TheCornerPreferenceIsRecorded)
{
    QSignalSpy changed(&plugin, &WindowExtPlugin::cornerPreferenceChanged);
    // Before the first call there is no preference, which differs from false.
    EXPECT_EQ(plugin.roundCorners(), std::nullopt);
    runTask(manager.setWindowCornerPreference(false));
    EXPECT_EQ(plugin.roundCorners(), false);
    runTask(manager.setWindowCornerPreference(true));
    EXPECT_EQ(plugin.roundCorners(), true);
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed.at(0).at(0), false);

    // With nothing on the other side the call fails quietly (nobody awaits it).
    hub.setNativeHandler("window_ext", nullptr);
    EXPECT_NO_THROW(runTask(manager.setWindowCornerPreference(false)));
}

TEST_F(WindowExtChannelTest, TerminationSignalsReachEveryListenerInOrder)
{
    Listener first(heard, "first");
    Listener second(heard, "second");
    Listener gone(heard, "gone");
    manager.addListener(&first);
    manager.addListener(&gone);
    manager.addListener(&second);
    manager.addListener(&first); // once only
    manager.removeListener(&gone);

    // Without the plugin's handling, the default action of SIGTERM would end the test program
    // here.
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(waitForTerminations(2));
    EXPECT_EQ(heard, (QStringList{"first", "second"}));

    ASSERT_EQ(std::raise(SIGINT), 0);
    // The log is not cleared, so four means two from SIGTERM and two more from SIGINT.
    ASSERT_TRUE(waitForTerminations(4));

    // Other calls of the native side are accepted and ignored.
    EXPECT_EQ(runTask(hub.invokeClient("window_ext", {"taskbarCreated", {}})), std::nullopt);
    EXPECT_EQ(runTask(hub.invokeClient("window_ext", {"somethingElse", {}})), std::nullopt);
    EXPECT_EQ(heard.size(), 4);
    // The listeners are locals and the manager outlives them, so they must be taken off before
    // they go.
    manager.removeListener(&first);
    manager.removeListener(&second);
}

} // namespace
} // namespace tovra::platform
