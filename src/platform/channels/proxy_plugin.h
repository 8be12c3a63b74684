#pragma once
// The native side of the "proxy" channel on Linux. It records the system
// proxy where Windows keeps the user's setting, in the key store under
// "Software\Microsoft\Windows\CurrentVersion\Internet Settings":
//
//   StartProxy {"port": p, "bypassDomain": [..]}  ProxyEnable = 1 (dword),
//                                                  ProxyServer = "127.0.0.1:<p>",
//                                                  ProxyOverride = the list joined by ";"
//   StopProxy                                      ProxyEnable = 0; ProxyServer and
//                                                  ProxyOverride removed
//
// It never touches the desktop's own proxy settings. Both answer true when
// recorded and false when the key store failed; arguments of the wrong shape
// fail the call with a PlatformException.
#include "platform/channels/method_channel.h"
#include "platform/key_store/key_store.h"

namespace tovra::platform {

class ProxyPlugin final : public MethodCallHandler {
public:
    explicit ProxyPlugin(KeyStore& store);

    static QString internetSettingsKeyPath();

    QCoro::Task<std::optional<QVariant>> onMethodCall(MethodCall call) override;

    bool startProxy(int port, const QStringList& bypassDomain);
    bool stopProxy();

private:
    KeyStore& store_;
};

} // namespace tovra::platform
