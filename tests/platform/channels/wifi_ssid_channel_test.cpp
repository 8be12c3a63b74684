// The Wi-Fi channel against a stand-in NetworkManager on a private message
// bus of its own (a dbus-daemon started for the test).
#include "platform/channels/wifi_ssid_manager.h"
#include "platform/channels/wifi_ssid_plugin.h"
#include "support/run_task.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QProcess>

#include <gtest/gtest.h>

namespace tovra::platform {
namespace {

using test::runTask;

// Exports the manager's interface on the object that is its parent. The list is read at the time
// of each call, so devices can be added after registration.
class NetworkManagerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager")
public:
    explicit NetworkManagerAdaptor(QObject* parent) : QDBusAbstractAdaptor(parent) {}
    QList<QDBusObjectPath> devices;
public Q_SLOTS:
    QList<QDBusObjectPath> GetDevices() { return devices; }
};

// Carries the device's kind as a bus property. It sits on the same object as the wireless
// interface, as both belong to one device path.
class DeviceAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.Device")
    Q_PROPERTY(uint DeviceType MEMBER deviceType)
public:
    explicit DeviceAdaptor(QObject* parent) : QDBusAbstractAdaptor(parent) {}
    uint deviceType = 0;
};

class WirelessAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.Device.Wireless")
    Q_PROPERTY(QDBusObjectPath ActiveAccessPoint MEMBER activeAccessPoint)
public:
    explicit WirelessAdaptor(QObject* parent) : QDBusAbstractAdaptor(parent) {}
    // The path "/" stands for no access point, so a new device starts out joined to nothing.
    QDBusObjectPath activeAccessPoint{QStringLiteral("/")};
};

// Holds the network name as raw bytes, since an SSID need not be valid text.
class AccessPointAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.AccessPoint")
    Q_PROPERTY(QByteArray Ssid MEMBER ssid)
public:
    explicit AccessPointAdaptor(QObject* parent) : QDBusAbstractAdaptor(parent) {}
    QByteArray ssid;
};

class WifiSsidChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With --nofork the daemon stays a child of this process, so TearDown can kill it;
        // --print-address=1 sends the bus address to standard output, where it is read below.
        daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(daemon.waitForStarted(30000));
        // The address has to be there before it is read; a started process may not have printed it
        // yet.
        ASSERT_TRUE(daemon.waitForReadyRead(30000));
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
    }
    void TearDown() override
    {
        // Qt keeps connections by name for the whole process. Left open, "nm" and "client" would
        // hand a later test a connection to this dead daemon.
        QDBusConnection::disconnectFromBus("nm");
        QDBusConnection::disconnectFromBus("client");
        daemon.kill();
        daemon.waitForFinished();
    }

    // Puts the stand-in NetworkManager on the bus with the given devices.
    void serveNetworkManager()
    {
        // A connection name other than the plugin's "client", so that the calls really cross the
        // bus.
        QDBusConnection bus = QDBusConnection::connectToBus(address, "nm");
        ASSERT_TRUE(bus.isConnected());
        ASSERT_TRUE(bus.registerService("org.freedesktop.NetworkManager"));
        nm = new NetworkManagerAdaptor(&root);
        ASSERT_TRUE(bus.registerObject("/org/freedesktop/NetworkManager", &root));
        // Exports a device and lists it with the manager. Only type 2 gets the wireless interface,
        // and its adaptor is returned so that a test can join it to a network; other types give
        // null.
        auto device = [&](const QString& path, uint type) {
            auto* object = new QObject(&root);
            (new DeviceAdaptor(object))->deviceType = type;
            WirelessAdaptor* wireless = type == 2 ? new WirelessAdaptor(object) : nullptr;
            EXPECT_TRUE(bus.registerObject(path, object));
            nm->devices << QDBusObjectPath(path);
            return wireless;
        };
        // The device that will join comes last, so the plugin has to pass over a wired one and an
        // idle Wi-Fi one to find it.
        device("/org/freedesktop/NetworkManager/Devices/1", 1); // ethernet
        idleWifi = device("/org/freedesktop/NetworkManager/Devices/2", 2);
        wifi = device("/org/freedesktop/NetworkManager/Devices/3", 2);
        auto* ap = new QObject(&root);
        accessPoint = new AccessPointAdaptor(ap);
        EXPECT_TRUE(bus.registerObject("/org/freedesktop/NetworkManager/AccessPoint/7", ap));
    }

    // Makes one full query with a new hub, plugin and manager, so nothing they hold carries over
    // to the next. The connection is shared by name, and the locals live until runTask has the
    // answer.
    std::optional<QString> ask()
    {
        ChannelHub hub;
        WifiSsidPlugin plugin(QDBusConnection::connectToBus(address, "client"));
        hub.setNativeHandler("wifi_ssid", &plugin);
        WifiSsidManager manager(hub);
        return runTask(manager.getSsid());
    }

    QProcess daemon;
    QString address;
    // Owns the exported objects and, through them, the adaptors that the pointers below refer to.
    QObject root;
    NetworkManagerAdaptor* nm = nullptr;
    WirelessAdaptor* idleWifi = nullptr;
    WirelessAdaptor* wifi = nullptr;
    AccessPointAdaptor* accessPoint = nullptr;
};

TEST_F(WifiSsidChannelTest, AnswersTheJoinedNetworkOrNone)
{
    // No NetworkManager on the bus.
    EXPECT_EQ(ask(), std::nullopt);

    serveNetworkManager();
    // Wi-Fi devices, but none has joined a network.
    EXPECT_EQ(ask(), std::nullopt);

    wifi->activeAccessPoint = QDBusObjectPath("/org/freedesktop/NetworkManager/AccessPoint/7");
    // The limit is 32 bytes, not characters: the second name has 5 characters but 9 bytes in
    // UTF-8. At 32 bytes a name is still given, at 33 it is not, and an empty one counts as none.
    const QList<QPair<QByteArray, std::optional<QString>>> ssids{
        {"home", "home"},
        {QStringLiteral("咖啡 5G").toUtf8(), QStringLiteral("咖啡 5G")},
        {QByteArray(32, 'x'), QString(32, 'x')},
        {QByteArray(33, 'x'), std::nullopt}, // longer than an SSID can be
        {"", std::nullopt},
    };
    for (const auto& [bytes, expected] : ssids) {
        // The property reads this field directly, so the next query sees the new bytes without
        // registering anything again.
        accessPoint->ssid = bytes;
        EXPECT_EQ(ask(), expected) << bytes.toStdString();
    }
    // The access point went away.
    wifi->activeAccessPoint = QDBusObjectPath("/org/freedesktop/NetworkManager/AccessPoint/8");
    // Nothing is registered at path 8, so reading the name fails on the bus, and that too gives
    // none.
    EXPECT_EQ(ask(), std::nullopt);
}

TEST(WifiSsidPluginTest, NoBusGivesNone)
{
    ChannelHub hub;
    // No daemon listens at this path, so the plugin starts with a connection that was never made;
    // this test therefore needs no fixture.
    WifiSsidPlugin plugin(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "none"));
    hub.setNativeHandler("wifi_ssid", &plugin);
    WifiSsidManager manager(hub);
    EXPECT_EQ(runTask(manager.getSsid()), std::nullopt);
    // Even without a bus, an unknown method is reported as missing and not answered with none.
    EXPECT_THROW(runTask(hub.invokeNative("wifi_ssid", {"getBssid", {}})), MissingPluginException);
    QDBusConnection::disconnectFromBus("none");
}

} // namespace
} // namespace tovra::platform

#include "wifi_ssid_channel_test.moc"
