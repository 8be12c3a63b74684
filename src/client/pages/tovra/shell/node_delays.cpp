/*
 * Measures node delays by asking the core, batch by batch. testNodeDelays first waits in
 * ensureCoreReadyForDelay, then takes one snapshot of the groups and selections and runs a
 * testNodeDelay coroutine per node, all handing their results to one shared DelayBursts. The state
 * container may go away during a co_await, so reads go through live(), which throws then; that
 * exception ends the run and reaches the caller.
 */
#include "pages/tovra/shell/node_delays.h"

#include "actions/core_action.h"
#include "actions/delay_bursts.h"
#include "actions/proxies_action.h"
#include "core/core_controller.h"
#include "models/group_computations.h"
#include "providers/app_state_cells.h"
#include "providers/derived_cells.h"
#include "providers/service_cells.h"
#include "views/proxies/current_groups.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace tovra::pages::shell {

namespace {

// Unrecognised or failed tests are stored as this.
constexpr qint64 failedDelay = 9999;

class ViewStateGone : public std::runtime_error {
public:
    ViewStateGone() : std::runtime_error("the view's state ended while node delays were tested") {}
};

// The reference holds only until the next co_await: call this again after each one rather than
// keep the result.
StateContainer& live(const QPointer<StateContainer>& cells)
{
    if (!cells)
        throw ViewStateGone();
    return *cells;
}

bool coreConnected(const QPointer<StateContainer>& cells)
{
    return live(cells).read(coreStatusProvider()) == CoreStatus::connected;
}

// One node: the proxy really used behind it gets 0 while it is measured,
// then the core's answer, or 9999 when it has none.
QCoro::Task<void> testNodeDelay(QPointer<StateContainer> cells, DelayBursts& bursts, QString proxyName,
                                QList<Group> groups, OrderedMap<QString, QString> selectedMap,
                                std::optional<QString> groupTestUrl, int timeoutMs)
{
    if (!coreConnected(cells))
        co_return;
    const SelectedProxyState real = computeRealSelectedProxyState(proxyName, groups, selectedMap);
    QString testUrl = real.testUrl ? real.testUrl->trimmed() : QString();
    // A blank URL from the selection chain counts as none, and the group's URL then goes through
    // the provider to find one.
    if (testUrl.isEmpty())
        testUrl = live(cells).read(realTestUrlProvider()(groupTestUrl)).trimmed();
    const QString leaf = real.proxyName;
    if (leaf.isEmpty())
        co_return;
    bursts.add(Delay{leaf, testUrl, 0});
    CoreController& core = *live(cells).read(coreControllerProvider());
    std::optional<qint64> value;
    try {
        auto asking = core.getDelay(testUrl, leaf, timeoutMs);
        const Delay reply = co_await asking;
        // 0 already means "being tested", so an answer of 0 or less is stored as 9999, while 42
        // stays 42.
        value = reply.value && *reply.value > 0 ? *reply.value : failedDelay;
    } catch (...) {
        // A core that went away meanwhile leaves the node as being tested.
        if (coreConnected(cells))
            value = failedDelay;
    }
    if (value)
        bursts.add(Delay{leaf, testUrl, value});
}

} // namespace

QCoro::Task<void> pauseFor(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

QCoro::Task<bool> ensureCoreReadyForDelay(QPointer<StateContainer> cells, DelayTestPause pause)
{
    // A pause follows each failed look, the sixth too, so this waits up to 6 x 350 = 2100 ms.
    for (int look = 0; look < 6; ++look) {
        if (coreConnected(cells))
            co_return true;
        auto waiting = pause(350ms);
        co_await waiting;
    }
    // Still connecting: someone else is starting it.
    if (live(cells).read(coreStatusProvider()) != CoreStatus::disconnected)
        co_return false;
    // A vanished state is swallowed here as well, but the first look below throws it again.
    try {
        auto starting = live(cells).notifier(coreActionProvider()).tryStartCore();
        co_await starting;
    } catch (...) {
        // The looks below tell whether it came up.
    }
    for (int look = 0; look < 12; ++look) {
        if (coreConnected(cells))
            co_return true;
        auto waiting = pause(500ms);
        co_await waiting;
    }
    // One more look, for a core that connected during the twelfth pause.
    co_return coreConnected(cells);
}

QCoro::Task<bool> testNodeDelays(QPointer<StateContainer> cells, GatewayClientConfig config, Group group,
                                 QList<Proxy> proxies, DelayTestPause pause)
{
    auto readying = ensureCoreReadyForDelay(cells, std::move(pause));
    if (!co_await readying)
        co_return false;
    const QList<Group> groups = getGroups();
    const std::optional<Profile> profile = live(cells).read(currentProfileProvider());
    const OrderedMap<QString, QString> selectedMap = profile ? profile->selectedMap : OrderedMap<QString, QString>{};
    const int timeoutMs = int(config.normalizedDelayTimeoutMs());
    // It lives in this coroutine's frame and the tests hold a reference to it, so no test may
    // outlive this function.
    DelayBursts bursts(cells);
    // 250 nodes run as 0-99, 100-199 and 200-249.
    for (qsizetype start = 0; start < proxies.size(); start += nodeDelayBatchSize) {
        // A QCoro task starts running when it is called, so filling the vector already sets the
        // whole batch going; the loop below only collects the ends.
        std::vector<QCoro::Task<void>> batch;
        for (qsizetype i = start; i < std::min(start + nodeDelayBatchSize, proxies.size()); ++i)
            batch.push_back(
                testNodeDelay(cells, bursts, proxies[i].name, groups, selectedMap, group.testUrl, timeoutMs));
        // Every test of the batch finishes before a failure is passed on.
        std::exception_ptr failure;
        for (auto& running : batch) {
            try {
                co_await running;
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
        // A batch's results are all written before the next batch starts.
        bursts.flush();
        // Thrown after the flush, so the batch's finished results are kept; later batches and the
        // re-sort are skipped.
        if (failure)
            std::rethrow_exception(failure);
    }
    live(cells).notifier(sortNumProvider()).add();
    co_return true;
}

} // namespace tovra::pages::shell
