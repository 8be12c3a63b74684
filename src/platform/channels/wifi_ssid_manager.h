#pragma once
// `WifiSsidManager`: the client's end of the "wifi_ssid" channel.
#include "platform/channels/method_channel.h"

namespace tovra::platform {

class WifiSsidManager {
public:
    explicit WifiSsidManager(ChannelHub& hub = channelHub());
    // "getSsid": the joined Wi-Fi network's name, or none. A channel failure
    // throws.
    QCoro::Task<std::optional<QString>> getSsid();

private:
    MethodChannel channel_;
};

// The process-wide manager, made on first use.
WifiSsidManager* wifiSsidManager();

} // namespace tovra::platform
