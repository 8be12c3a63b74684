#pragma once
// The system proxy setting, through the platform's "proxy" channel: pointed
// at the core's mixed port, or cleared. The channel's owner registers it in
// desktopObjects().

#include <QCoro/QCoroTask>
#include <QStringList>

#include <optional>

namespace tovra::platform {

class Proxy {
public:
    virtual ~Proxy() = default;
    // Points the system proxy at 127.0.0.1:port, bypassing the given domains.
    // Yes or no as the platform answers, none without an answer; a failure of
    // the channel is thrown.
    virtual QCoro::Task<std::optional<bool>> startProxy(int port, QStringList bypassDomains) = 0;
    // Clears the system proxy setting; answers as startProxy.
    virtual QCoro::Task<std::optional<bool>> stopProxy() = 0;
};

} // namespace tovra::platform
