#pragma once
// The system-proxy facade of the desktop objects over the "proxy" channel.
#include "platform/channels/method_channel_proxy.h"
#include "platform/desktop/proxy.h"

namespace tovra::platform {

class ChannelSystemProxy final : public Proxy {
public:
    explicit ChannelSystemProxy(ChannelHub& hub = channelHub()) : channel_(hub) {}

    QCoro::Task<std::optional<bool>> startProxy(int port, QStringList bypassDomains) override
    {
        return channel_.startProxy(port, std::move(bypassDomains));
    }
    QCoro::Task<std::optional<bool>> stopProxy() override { return channel_.stopProxy(); }

private:
    MethodChannelProxy channel_;
};

} // namespace tovra::platform
