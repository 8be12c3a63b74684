/*
 * Routes named method calls within the process. The hub keeps one handler table per direction:
 * MethodChannel::invokeMethod() goes through native_, while setMethodCallHandler() registers in
 * client_, which invokeClient() reads. Both directions end in dispatch(), which awaits the
 * handler's answer.
 */
#include "platform/channels/method_channel.h"

using namespace Qt::StringLiterals;

namespace tovra::platform {

namespace {
// A coroutine taking its arguments by value, so they live on in its frame while the handler works.
// The exception for a missing handler therefore reaches the caller at co_await, not at the call
// itself.
QCoro::Task<std::optional<QVariant>> dispatch(MethodCallHandler* handler, QString channel, MethodCall call)
{
    if (!handler)
        throw MissingPluginException(
            u"No implementation found for method %1 on channel %2"_s.arg(call.method, channel));
    auto answer = handler->onMethodCall(std::move(call));
    co_return co_await answer;
}
} // namespace

// The base is initialised before the members, so what() is built before code_ and message_ are
// moved from.
PlatformException::PlatformException(QString code_, QString message_, QVariant details_)
    : std::runtime_error((u"PlatformException("_s + code_ + u", "_s + message_ + u")"_s).toStdString()),
      code(std::move(code_)), message(std::move(message_)), details(std::move(details_))
{}

MissingPluginException::MissingPluginException(const QString& what)
    : std::runtime_error((u"MissingPluginException("_s + what + u")"_s).toStdString())
{}

void ChannelHub::setNativeHandler(const QString& channel, MethodCallHandler* handler)
{
    // Inserting replaces an earlier handler, so the last registration on a channel wins.
    if (handler)
        native_.insert(channel, handler);
    else
        native_.remove(channel);
}

void ChannelHub::setClientHandler(const QString& channel, MethodCallHandler* handler)
{
    if (handler)
        client_.insert(channel, handler);
    else
        client_.remove(channel);
}

QCoro::Task<std::optional<QVariant>> ChannelHub::invokeNative(QString channel, MethodCall call)
{
    // Looked up before channel is moved away; an unregistered name gives null, which dispatch()
    // turns into the exception.
    MethodCallHandler* handler = native_.value(channel);
    return dispatch(handler, std::move(channel), std::move(call));
}

QCoro::Task<std::optional<QVariant>> ChannelHub::invokeClient(QString channel, MethodCall call)
{
    MethodCallHandler* handler = client_.value(channel);
    return dispatch(handler, std::move(channel), std::move(call));
}

ChannelHub& channelHub()
{
    static ChannelHub hub;
    return hub;
}

MethodChannel::MethodChannel(QString name, ChannelHub& hub) : name_(std::move(name)), hub_(&hub) {}

QCoro::Task<std::optional<QVariant>> MethodChannel::invokeMethod(QString method, QVariant arguments) const
{
    return hub_->invokeNative(name_, MethodCall{std::move(method), std::move(arguments)});
}

void MethodChannel::setMethodCallHandler(MethodCallHandler* handler) { hub_->setClientHandler(name_, handler); }

} // namespace tovra::platform
