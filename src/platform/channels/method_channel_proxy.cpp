/*
 * Sends the proxy calls over the "proxy" channel and narrows their loosely typed answers to an
 * optional boolean through asBoolean().
 */
#include "platform/channels/method_channel_proxy.h"

using namespace Qt::StringLiterals;

namespace tovra::platform {

namespace {
QCoro::Task<std::optional<bool>> asBoolean(QCoro::Task<std::optional<QVariant>> call, QString method)
{
    const auto answer = co_await std::move(call);
    // No answer and a null one both become nullopt, which stays distinct from false.
    if (!answer || answer->isNull())
        co_return std::nullopt;
    // Checked strictly, because toBool() would also convert other types, such as the number 1 to
    // true.
    if (answer->metaType().id() != QMetaType::Bool)
        throw PlatformException(u"bad_answer"_s, u"proxy: %1 answered no boolean"_s.arg(method));
    co_return answer->toBool();
}
} // namespace

MethodChannelProxy::MethodChannelProxy(ChannelHub& hub) : channel_(u"proxy"_s, hub) {}

QCoro::Task<std::optional<bool>> MethodChannelProxy::startProxy(int port, QStringList bypassDomain)
{
    QVariantMap arguments{{u"port"_s, port}, {u"bypassDomain"_s, QVariant(bypassDomain)}};
    return asBoolean(channel_.invokeMethod(u"StartProxy"_s, arguments), u"StartProxy"_s);
}

QCoro::Task<std::optional<bool>> MethodChannelProxy::stopProxy()
{
    return asBoolean(channel_.invokeMethod(u"StopProxy"_s), u"StopProxy"_s);
}

} // namespace tovra::platform
