/*
 * Holds one settings value for the whole process, created on first use and overwritten in place,
 * so references handed out earlier read the new contents.
 */
#include "pages/tovra/brand/client_config_for_messages.h"

namespace tovra::pages::brand {

namespace {

GatewayClientConfig& instance()
{
    static GatewayClientConfig config;
    return config;
}

} // namespace

const GatewayClientConfig& activeClientConfigForMessages() { return instance(); }

void setActiveClientConfigForMessages(GatewayClientConfig config) { instance() = std::move(config); }

} // namespace tovra::pages::brand
