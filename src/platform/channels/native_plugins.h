#pragma once
// The native sides of the client's channels on Linux, serving the process's
// hub while this lives: "proxy" over the key store, "window_ext" with the
// termination signals, "wifi_ssid" over NetworkManager on the system bus.
#include "platform/channels/proxy_plugin.h"
#include "platform/channels/wifi_ssid_plugin.h"
#include "platform/channels/window_ext_plugin.h"

namespace tovra::platform {

class NativePlugins {
public:
    NativePlugins(KeyStore& store = keyStore(), ChannelHub& hub = channelHub());
    ~NativePlugins();
    NativePlugins(const NativePlugins&) = delete;
    NativePlugins& operator=(const NativePlugins&) = delete;

    ProxyPlugin& proxy() { return proxy_; }
    WindowExtPlugin& windowExt() { return windowExt_; }
    WifiSsidPlugin& wifiSsid() { return wifiSsid_; }

private:
    ChannelHub& hub_;
    ProxyPlugin proxy_;
    WindowExtPlugin windowExt_;
    WifiSsidPlugin wifiSsid_;
};

} // namespace tovra::platform
