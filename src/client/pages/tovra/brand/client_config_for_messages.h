#pragma once
// The client settings the service sent last, as far as the shell's texts need
// them: their error texts come before every built-in one, and they name the
// support chat's address. Starts as the default settings; the shell replaces
// the whole value (on the user-interface thread) when it receives settings
// from the gateway or restores the cached ones.
#include "gateway/gateway_client_config.h"

namespace tovra::pages::brand {

const GatewayClientConfig& activeClientConfigForMessages();
void setActiveClientConfigForMessages(GatewayClientConfig config);

} // namespace tovra::pages::brand
