#include "platform/channels/proxy_plugin.h"

#include "common/print.h"

using namespace Qt::StringLiterals;

namespace tovra::platform {

namespace {
[[noreturn]] void badArguments(const QString& why) { throw PlatformException(u"bad_args"_s, why); }

int portOf(const QVariantMap& map)
{
    const QVariant value = map.value(u"port"_s);
    bool ok = false;
    const qlonglong port = value.toLongLong(&ok);
    const auto type = value.metaType().id();
    if (!ok
        || (type != QMetaType::Int && type != QMetaType::LongLong && type != QMetaType::UInt
            && type != QMetaType::ULongLong)
        || port < 1 || port > 65535)
        badArguments(u"\"port\" must be an integer from 1 to 65535"_s);
    return int(port);
}

QStringList bypassOf(const QVariantMap& map)
{
    const QVariant value = map.value(u"bypassDomain"_s);
    if (!value.isValid() || value.isNull())
        return {};
    if (value.metaType().id() != QMetaType::QVariantList && value.metaType().id() != QMetaType::QStringList)
        badArguments(u"\"bypassDomain\" must be a list of texts"_s);
    QStringList out;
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
        // The server and exceptions first: a reader never sees the proxy on
        // with an older server.
        store_.setValue(key, u"ProxyServer"_s, KeyValue::text(u"127.0.0.1:"_s + QString::number(port)));
        store_.setValue(key, u"ProxyOverride"_s, KeyValue::text(bypassDomain.join(u';')));
        store_.setValue(key, u"ProxyEnable"_s, KeyValue::dword(1));
        return true;
    } catch (const KeyStoreError& e) {
        commonPrint().log(u"proxy: "_s + QString::fromUtf8(e.what()), LogLevel::warning);
        return false;
    }
}

bool ProxyPlugin::stopProxy()
{
    const QString key = internetSettingsKeyPath();
    try {
        store_.setValue(key, u"ProxyEnable"_s, KeyValue::dword(0));
        store_.removeValue(key, u"ProxyServer"_s);
        store_.removeValue(key, u"ProxyOverride"_s);
        return true;
    } catch (const KeyStoreError& e) {
        commonPrint().log(u"proxy: "_s + QString::fromUtf8(e.what()), LogLevel::warning);
        return false;
    }
}

} // namespace tovra::platform
