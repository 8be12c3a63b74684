#pragma once
// Node delays measured through the core for the shell's node list. Results go
// to the delay table: 0 while a node is being tested, the measured
// milliseconds, or 9999 for a failed or timed-out test.
#include "gateway/gateway_client_config.h"
#include "models/group.h"
#include "models/proxy.h"
#include "providers/state_container.h"

#include <QList>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

namespace tovra::pages::shell {

// One wait between two looks at the core's status. The default waits on a
// timer; a test hands in one that returns at once.
using DelayTestPause = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;
QCoro::Task<void> pauseFor(std::chrono::milliseconds duration);

// At most this many nodes are tested at once.
inline constexpr qsizetype nodeDelayBatchSize = 100;

// Whether the core is connected, waiting for it if need be: up to 6 looks
// 350 ms apart; a core still connecting after that is left alone (false),
// a disconnected one is started and given up to 12 looks 500 ms apart.
// Reading the state of a view that has gone away throws.
QCoro::Task<bool> ensureCoreReadyForDelay(QPointer<StateContainer> cells, DelayTestPause pause = pauseFor);

// Tests the shown group's nodes, 100 at a time, each at the test URL of the
// proxy really used behind it (following the selections through nested
// groups) and within the settings' delay limit (clamped to 1-30 s). False,
// with nothing written, when the core did not become ready. Sorted node
// lists re-sort once at the end.
QCoro::Task<bool> testNodeDelays(QPointer<StateContainer> cells, GatewayClientConfig config, Group group,
                                 QList<Proxy> proxies, DelayTestPause pause = pauseFor);

} // namespace tovra::pages::shell
