#pragma once
// The native side of the "wifi_ssid" channel on Linux: "getSsid" asks
// NetworkManager on the system bus for the network of the first Wi-Fi device
// that has an active access point, and answers its SSID, or none when there
// is no bus, no NetworkManager, no Wi-Fi device or no network joined.
//
// NetworkManager is a peer outside the process: each call has a time limit,
// only so many devices are looked at, and an SSID longer than the 32 bytes
// the standard allows is not taken.
#include "platform/channels/method_channel.h"

#include <QDBusConnection>

#include <chrono>

namespace tovra::platform {

class WifiSsidPlugin final : public MethodCallHandler {
public:
    static constexpr int maxDevices = 64;
    static constexpr std::chrono::milliseconds callTimeout{1500};

    explicit WifiSsidPlugin(QDBusConnection bus = QDBusConnection::systemBus());

    QCoro::Task<std::optional<QVariant>> onMethodCall(MethodCall call) override;
    QCoro::Task<std::optional<QString>> currentSsid();

private:
    QDBusConnection bus_;
};

} // namespace tovra::platform
