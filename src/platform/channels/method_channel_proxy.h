#pragma once
// `MethodChannelProxy`: the client's end of the "proxy" channel, behind the
// system-proxy facade. The native answer passes through unchanged: true
// done, false failed, none (treat as done); a channel failure throws.
#include "platform/channels/method_channel.h"

#include <QStringList>

namespace tovra::platform {

class MethodChannelProxy {
public:
    explicit MethodChannelProxy(ChannelHub& hub = channelHub());

    // "StartProxy" {"port": port, "bypassDomain": [...]}.
    QCoro::Task<std::optional<bool>> startProxy(int port, QStringList bypassDomain);
    // "StopProxy".
    QCoro::Task<std::optional<bool>> stopProxy();

private:
    MethodChannel channel_;
};

} // namespace tovra::platform
