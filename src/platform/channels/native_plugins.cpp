/*
 * Registers the proxy and Wi-Fi handlers on the hub and withdraws them on destruction, while
 * windowExt_ registers and withdraws itself in its own constructor and destructor.
 */
#include "platform/channels/native_plugins.h"

using namespace Qt::StringLiterals;

namespace tovra::platform {

NativePlugins::NativePlugins(KeyStore& store, ChannelHub& hub) : hub_(hub), proxy_(store), windowExt_(hub)
{
    hub_.setNativeHandler(u"proxy"_s, &proxy_);
    hub_.setNativeHandler(u"wifi_ssid"_s, &wifiSsid_);
}

NativePlugins::~NativePlugins()
{
    hub_.setNativeHandler(u"proxy"_s, nullptr);
    hub_.setNativeHandler(u"wifi_ssid"_s, nullptr);
}

} // namespace tovra::platform
