#pragma once
// The core's groups as the delay tests and the mode change need them: the
// groups the client holds, the groups read from the core again, and the test
// of a group's nodes. The run's works on the proxies action and the delay
// test (shell/node_delays.h); without one no node is tested.
#include "gateway/gateway_client_config.h"
#include "models/group.h"

#include <QList>

#include <qcoro/qcorotask.h>

namespace tovra::pages::account {

class NodeGroupControl {
public:
    virtual ~NodeGroupControl() = default;

    virtual QList<Group> currentGroups() const = 0;
    virtual QCoro::Task<void> updateGroups() = 0;
    // True when the test ran.
    virtual QCoro::Task<bool> testNodeDelays(GatewayClientConfig config, Group group, QList<Proxy> proxies) = 0;
};

} // namespace tovra::pages::account
