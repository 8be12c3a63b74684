/*
 * Finds the SSID by walking NetworkManager's D-Bus objects: the device list, each device's type,
 * its active access point, and that access point's Ssid bytes. currentSsid drives the walk; call
 * sends one request, and property reads one property through it. Each reply is awaited, so the
 * event loop keeps running meanwhile. A failed or oddly typed reply yields nothing instead of an
 * exception: without a device list the walk ends, while an unsuitable device is passed over for
 * the next.
 */
#include "platform/channels/wifi_ssid_plugin.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>

#include <qcoro/qcorodbuspendingcall.h>

using namespace Qt::StringLiterals;

namespace tovra::platform {

namespace {
const QString service = u"org.freedesktop.NetworkManager"_s;
constexpr quint32 deviceTypeWifi = 2;

// One call to NetworkManager; nothing when it fails or times out.
QCoro::Task<std::optional<QList<QVariant>>> call(QDBusConnection bus, QString path, QString interface, QString method,
                                                 QList<QVariant> arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    QDBusPendingCall pending = bus.asyncCall(message, int(WifiSsidPlugin::callTimeout.count()));
    const QDBusMessage reply = co_await pending;
    // A timeout or a D-Bus error arrives as an error message, not as an exception, so this one
    // test covers both.
    if (reply.type() != QDBusMessage::ReplyMessage)
        co_return std::nullopt;
    co_return reply.arguments();
}

// A property of an object of NetworkManager, unwrapped from its variant.
QCoro::Task<std::optional<QVariant>> property(QDBusConnection bus, QString path, QString interface, QString name)
{
    auto answer = call(bus, path, u"org.freedesktop.DBus.Properties"_s, u"Get"_s, {interface, name});
    const auto arguments = co_await answer;
    // Properties.Get answers with exactly one argument, a D-Bus variant; anything else is treated
    // as no property.
    if (!arguments || arguments->size() != 1 || arguments->first().metaType() != QMetaType::fromType<QDBusVariant>())
        co_return std::nullopt;
    co_return arguments->first().value<QDBusVariant>().variant();
}

// Qt hands over an array of object paths still packed in a QDBusArgument, so it has to be unpacked
// here. Any other type gives an empty list, and the walk then finds no device.
QList<QString> objectPaths(const QVariant& value)
{
    QList<QString> out;
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return out;
    const auto argument = value.value<QDBusArgument>();
    // "ao" is the D-Bus signature for an array of object paths, the only content the extraction
    // below can read.
    if (argument.currentSignature() != u"ao"_s)
        return out;
    QList<QDBusObjectPath> paths;
    argument >> paths;
    for (const auto& p : paths)
        out << p.path();
    return out;
}
} // namespace

WifiSsidPlugin::WifiSsidPlugin(QDBusConnection bus) : bus_(std::move(bus)) {}

QCoro::Task<std::optional<QVariant>> WifiSsidPlugin::onMethodCall(MethodCall call)
{
    if (call.method != u"getSsid"_s)
        throw MissingPluginException(u"wifi_ssid: no method "_s + call.method);
    auto ssid = currentSsid();
    const auto answer = co_await ssid;
    if (!answer)
        co_return std::nullopt;
    co_return QVariant(*answer);
}

QCoro::Task<std::optional<QString>> WifiSsidPlugin::currentSsid()
{
    if (!bus_.isConnected())
        co_return std::nullopt;
    auto devicesCall = call(bus_, u"/org/freedesktop/NetworkManager"_s, service, u"GetDevices"_s, {});
    const auto devices = co_await devicesCall;
    if (!devices || devices->size() != 1)
        co_return std::nullopt;
    const QList<QString> paths = objectPaths(devices->first());
    // The requests run one after another, at most three per device, so the cap and the time limit
    // together bound the walk: 64 × 3 × 1.5 s is 288 s, plus 1.5 s for the device list.
    for (const QString& device : paths.mid(0, maxDevices)) {
        auto typeCall = property(bus_, device, service + u".Device"_s, u"DeviceType"_s);
        const auto type = co_await typeCall;
        if (!type || type->metaType() != QMetaType::fromType<quint32>() || type->toUInt() != deviceTypeWifi)
            continue;
        auto accessPointCall = property(bus_, device, service + u".Device.Wireless"_s, u"ActiveAccessPoint"_s);
        const auto accessPoint = co_await accessPointCall;
        if (!accessPoint || accessPoint->metaType() != QMetaType::fromType<QDBusObjectPath>())
            continue;
        const QString accessPointPath = accessPoint->value<QDBusObjectPath>().path();
        // NetworkManager gives the path "/" for a device with no active access point.
        if (accessPointPath.isEmpty() || accessPointPath == u"/"_s)
            continue;
        auto ssidCall = property(bus_, accessPointPath, service + u".AccessPoint"_s, u"Ssid"_s);
        const auto ssid = co_await ssidCall;
        if (!ssid || ssid->metaType() != QMetaType::fromType<QByteArray>())
            continue;
        const QByteArray bytes = ssid->toByteArray();
        // The limit counts raw bytes, so it is tested before decoding: 20 letters of two bytes
        // each make 40 and are turned down.
        if (bytes.isEmpty() || bytes.size() > 32)
            continue;
        // An SSID is bytes without a promised encoding; sequences that are not valid UTF-8 come
        // out as replacement characters.
        co_return QString::fromUtf8(bytes);
    }
    co_return std::nullopt;
}

} // namespace tovra::platform
