/*
 * Turns StartProxy and StopProxy calls into writes of three values under one key of the key store.
 * onMethodCall runs the arguments through portOf and bypassOf before startProxy touches the store,
 * so a malformed call throws and leaves the stored setting as it was. Failures of the store take
 * another path: they are caught, logged as warnings and answered as false.
 */
#include "platform/channels/proxy_plugin.h"

#include "common/print.h"

using namespace Qt::StringLiterals;

namespace tovra::platform {

namespace {
[[noreturn]] void badArguments(const QString& why) { throw PlatformException(u"bad_args"_s, why); }

int portOf(const QVariantMap& map)
{
    // A missing key gives an invalid variant here, and its conversion below leaves ok false.
    const QVariant value = map.value(u"port"_s);
    bool ok = false;
    const qlonglong port = value.toLongLong(&ok);
    // The type is checked as well as the value, because toLongLong also converts text and
    // booleans: the text "8080" would otherwise pass as a port.
    const auto type = value.metaType().id();
    if (!ok
        || (type != QMetaType::Int && type != QMetaType::LongLong && type != QMetaType::UInt
            && type != QMetaType::ULongLong)
        || port < 1 || port > 65535)
        badArguments(u"\"port\" must be an integer from 1 to 65535"_s);
    // The range check above keeps this narrowing lossless.
    return int(port);
}

QStringList bypassOf(const QVariantMap& map)
{
    const QVariant value = map.value(u"bypassDomain"_s);
    // A missing or null list means no bypasses; startProxy then stores an empty ProxyOverride.
    if (!value.isValid() || value.isNull())
        return {};
    if (value.metaType().id() != QMetaType::QVariantList && value.metaType().id() != QMetaType::QStringList)
        badArguments(u"\"bypassDomain\" must be a list of texts"_s);
    QStringList out;
    // toList turns a QStringList into variants too, so both accepted list types go through the
    // same checks.
    for (const QVariant& entry : value.toList()) {
        if (entry.metaType().id() != QMetaType::QString)
            badArguments(u"\"bypassDomain\" must be a list of texts"_s);
        // The list is stored ";"-joined: a ";" inside one entry would make two.
        if (entry.toString().contains(u';'))
            badArguments(u"a \"bypassDomain\" entry holds \";\""_s);
        out << entry.toString();
    }
    return out;
}
} // namespace

ProxyPlugin::ProxyPlugin(KeyStore& store) : store_(store) {}

QString ProxyPlugin::internetSettingsKeyPath()
{
    return u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"_s;
}

QCoro::Task<std::optional<QVariant>> ProxyPlugin::onMethodCall(MethodCall call)
{
    if (call.method == u"StartProxy"_s) {
        if (call.arguments.metaType().id() != QMetaType::QVariantMap)
            badArguments(u"StartProxy takes a map"_s);
        const QVariantMap map = call.arguments.toMap();
        co_return QVariant(startProxy(portOf(map), bypassOf(map)));
    }
    if (call.method == u"StopProxy"_s)
        co_return QVariant(stopProxy());
    throw MissingPluginException(u"proxy: no method "_s + call.method);
}

bool ProxyPlugin::startProxy(int port, const QStringList& bypassDomain)
{
    const QString key = internetSettingsKeyPath();
    try {
        // One write: a reader never sees the proxy on with an older server,
        // and the caller waits for the disk once.
        store_.setValues(key, {{u"ProxyServer"_s, KeyValue::text(u"127.0.0.1:"_s + QString::number(port))},
                               {u"ProxyOverride"_s, KeyValue::text(bypassDomain.join(u';'))},
                               {u"ProxyEnable"_s, KeyValue::dword(1)}});
        return true;
    } catch (const KeyStoreError& e) {
        commonPrint().log(u"proxy: "_s + QString::fromUtf8(e.what()), LogLevel::warning);
        return false;
    }
}

bool ProxyPlugin::stopProxy()
{
    // ProxyEnable is kept as an explicit 0, and only the two texts are removed, so stopping twice
    // leaves the same state.
    const QString key = internetSettingsKeyPath();
    try {
        // One write, as at the start: the exit path runs this on the UI
        // thread, and each durable write waits for a disk that may be busy.
        store_.setValues(key, {{u"ProxyEnable"_s, KeyValue::dword(0)},
                               {u"ProxyServer"_s, std::nullopt},
                               {u"ProxyOverride"_s, std::nullopt}});
        return true;
    } catch (const KeyStoreError& e) {
        commonPrint().log(u"proxy: "_s + QString::fromUtf8(e.what()), LogLevel::warning);
        return false;
    }
}

} // namespace tovra::platform
