/*
 * Runs the proxy channel from the typed client, through the hub, to the plugin that records the
 * settings in a key store. Most checks read the store directly afterwards, so they do not rely on
 * the answer alone. Other tests swap one link of that chain: a counting store, a store that cannot
 * write, a raw channel for malformed arguments, or a fake native side. The hub holds one handler
 * for a channel name, so setting another replaces the fixture's plugin.
 */
#include "platform/channels/method_channel_proxy.h"
#include "platform/channels/proxy_plugin.h"
#include "platform/key_store/file_key_store.h"
#include "support/fake_channel_side.h"
#include "support/run_task.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tovra::platform {
namespace {

using test::runTask;

class ProxyChannelTest : public ::testing::Test {
protected:
    void SetUp() override { hub.setNativeHandler("proxy", &plugin); }

    // Reads past the channel, straight from the store; nullopt means the value is absent, which
    // differs from an empty text.
    std::optional<KeyValue> setting(const QString& name) const
    {
        return store.value(ProxyPlugin::internetSettingsKeyPath(), name);
    }

    // Declared first and so destroyed last: the directory with the store's file goes after the
    // objects that use it.
    QTemporaryDir root;
    FileKeyStore store{root.path() + "/registry.json"};
    ChannelHub hub;
    ProxyPlugin plugin{store};
    MethodChannelProxy proxy{hub};
};

TEST_F(ProxyChannelTest, StartRecordsTheLoopbackProxyAndStopClearsIt)
{
    EXPECT_EQ(runTask(proxy.startProxy(7890, {"localhost", "*.lan", "10.0.0.0/8"})), true);
    EXPECT_EQ(setting("ProxyEnable"), KeyValue::dword(1));
    EXPECT_EQ(setting("ProxyServer"), KeyValue::text("127.0.0.1:7890"));
    EXPECT_EQ(setting("ProxyOverride"), KeyValue::text("localhost;*.lan;10.0.0.0/8"));

    // A new list replaces the old one.
    EXPECT_EQ(runTask(proxy.startProxy(7891, {})), true);
    EXPECT_EQ(setting("ProxyServer"), KeyValue::text("127.0.0.1:7891"));
    // An empty list is stored as an empty text; the value is removed only on stopping.
    EXPECT_EQ(setting("ProxyOverride"), KeyValue::text(""));

    EXPECT_EQ(runTask(proxy.stopProxy()), true);
    // The switch stays in the store as 0, while the server and the bypass list are removed.
    EXPECT_EQ(setting("ProxyEnable"), KeyValue::dword(0));
    EXPECT_EQ(setting("ProxyServer"), std::nullopt);
    EXPECT_EQ(setting("ProxyOverride"), std::nullopt);
    // Stopping again is fine.
    EXPECT_EQ(runTask(proxy.stopProxy()), true);
}

// Turning the proxy on or off is one write of the store: a reader never sees
// half of it, and the exit path waits for the disk once.
TEST_F(ProxyChannelTest, StartAndStopEachWriteTheStoreOnce)
{
    // Forwards to the real store and counts each call that changes it. A batch counts as one, so
    // setting the three proxy values one by one would show as 3.
    struct CountingStore final : KeyStore {
        explicit CountingStore(KeyStore& inner) : inner(inner) {}
        std::optional<KeyValue> value(const QString& k, const QString& n) const override { return inner.value(k, n); }
        void setValue(const QString& k, const QString& n, const KeyValue& v) override
        {
            ++writes;
            inner.setValue(k, n, v);
        }
        void removeValue(const QString& k, const QString& n) override
        {
            ++writes;
            inner.removeValue(k, n);
        }
        void setValues(const QString& k, const QList<ValueChange>& changes) override
        {
            ++writes;
            inner.setValues(k, changes);
        }
        KeyStore& inner;
        int writes = 0;
    } counting{store};
    // A second chain of plugin, hub and client over the counter. It ends in the fixture's store,
    // so setting() still sees the results.
    ProxyPlugin counted{counting};
    ChannelHub countedHub;
    countedHub.setNativeHandler("proxy", &counted);
    MethodChannelProxy countedProxy{countedHub};

    EXPECT_EQ(runTask(countedProxy.startProxy(7890, {"localhost"})), true);
    EXPECT_EQ(counting.writes, 1);
    EXPECT_EQ(setting("ProxyEnable"), KeyValue::dword(1));
    EXPECT_EQ(setting("ProxyServer"), KeyValue::text("127.0.0.1:7890"));
    EXPECT_EQ(runTask(countedProxy.stopProxy()), true);
    // The count runs on: one write for the start and one for the stop.
    EXPECT_EQ(counting.writes, 2);
    EXPECT_EQ(setting("ProxyEnable"), KeyValue::dword(0));
    EXPECT_EQ(setting("ProxyServer"), std::nullopt);
    EXPECT_EQ(setting("ProxyOverride"), std::nullopt);
}

TEST_F(ProxyChannelTest, ArgumentsOfTheWrongShapeFailTheCallAndChangeNothing)
{
    // The typed client takes a number and a list of strings, so these shapes can only be sent over
    // the bare channel.
    MethodChannel channel("proxy", hub);
    // Ports 0 and 65536 lie just outside the range 1 to 65535. An entry "a;b" is refused because,
    // once joined with semicolons, it would read as two entries.
    const QList<QPair<const char*, QVariant>> cases{
        {"no map", QVariant(7890)},
        {"no port", QVariantMap{{"bypassDomain", QStringList{}}}},
        {"port 0", QVariantMap{{"port", 0}}},
        {"port too large", QVariantMap{{"port", 65536}}},
        {"port as text", QVariantMap{{"port", "7890"}}},
        {"port as real", QVariantMap{{"port", 7890.5}}},
        {"list of numbers", QVariantMap{{"port", 7890}, {"bypassDomain", QVariantList{1, 2}}}},
        {"list as text", QVariantMap{{"port", 7890}, {"bypassDomain", "localhost"}}},
        {"entry with a separator", QVariantMap{{"port", 7890}, {"bypassDomain", QStringList{"a;b"}}}},
    };
    for (const auto& [what, arguments] : cases) {
        SCOPED_TRACE(what);
        EXPECT_THROW(runTask(channel.invokeMethod("StartProxy", arguments)), PlatformException);
    }
    // The store's file was never created, so none of the calls above got as far as a write.
    EXPECT_FALSE(QFile::exists(root.path() + "/registry.json"));
    // An unknown method is told apart from bad arguments by its exception.
    EXPECT_THROW(runTask(channel.invokeMethod("SetProxy")), MissingPluginException);
}

TEST_F(ProxyChannelTest, AFailingStoreAnswersFalseAndNoNativeSideThrows)
{
    // A plain file stands where the store's path needs a directory, so writing fails whatever
    // rights the test runs with.
    QFile blocker(root.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    FileKeyStore unwritable(root.path() + "/file/registry.json");
    ProxyPlugin failing(unwritable);
    hub.setNativeHandler("proxy", &failing);
    // A store failure arrives as the answer false; an exception is kept for a channel with no
    // native side.
    EXPECT_EQ(runTask(proxy.startProxy(7890, {})), false);
    EXPECT_EQ(runTask(proxy.stopProxy()), false);

    hub.setNativeHandler("proxy", nullptr);
    EXPECT_THROW(runTask(proxy.stopProxy()), MissingPluginException);
}

TEST_F(ProxyChannelTest, TheClientEndPassesTheAnswerThrough)
{
    test::FakeChannelSide side;
    hub.setNativeHandler("proxy", &side);
    // No answer at all and an answer holding an empty variant both reach the caller as nullopt,
    // distinct from false.
    const QList<QPair<std::optional<QVariant>, std::optional<bool>>> answers{
        {QVariant(true), true},
        {QVariant(false), false},
        {std::nullopt, std::nullopt},
        {QVariant(), std::nullopt},
    };
    for (const auto& [answer, expected] : answers) {
        side.answer = [answer](const MethodCall&) { return answer; };
        EXPECT_EQ(runTask(proxy.startProxy(7890, {"a"})), expected);
    }
    // The rounds above sent the same arguments, so the first call stands for them all.
    const MethodCall& sent = side.calls.first();
    EXPECT_EQ(sent.method, "StartProxy");
    EXPECT_EQ(sent.arguments.toMap().value("port"), QVariant(7890));
    EXPECT_EQ(sent.arguments.toMap().value("bypassDomain").toStringList(), QStringList{"a"});

    side.answer = [](const MethodCall&) -> std::optional<QVariant> {
        throw PlatformException("error", "native side failed");
    };
    EXPECT_THROW(runTask(proxy.stopProxy()), PlatformException);
    // A text is no valid answer: it fails the call instead of being converted to a bool.
    side.answer = [](const MethodCall&) { return std::optional<QVariant>("yes"); };
    EXPECT_THROW(runTask(proxy.stopProxy()), PlatformException);
}

} // namespace
} // namespace tovra::platform
