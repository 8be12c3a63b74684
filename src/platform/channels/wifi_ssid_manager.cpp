/*
 * Asks the native end of the channel for the network's name and narrows its loosely typed answer
 * to an optional text.
 */
#include "platform/channels/wifi_ssid_manager.h"

using namespace Qt::StringLiterals;

namespace tovra::platform {

WifiSsidManager::WifiSsidManager(ChannelHub& hub) : channel_(u"wifi_ssid"_s, hub) {}

QCoro::Task<std::optional<QString>> WifiSsidManager::getSsid()
{
    auto call = channel_.invokeMethod(u"getSsid"_s);
    const auto answer = co_await call;
    if (!answer || answer->isNull())
        co_return std::nullopt;
    // Another type is refused, not converted, as toString would quietly turn a number into text.
    if (answer->metaType().id() != QMetaType::QString)
        throw PlatformException(u"bad_answer"_s, u"wifi_ssid: getSsid answered no text"_s);
    co_return answer->toString();
}

WifiSsidManager* wifiSsidManager()
{
    static WifiSsidManager instance;
    return &instance;
}

} // namespace tovra::platform
