/*
 * Turns each change of the proxy state into a start or stop of the platform proxy. The listener
 * queues states, and a single coroutine takes them from the front one at a time, so two platform
 * calls from here do not overlap. The running flag decides whether a new state needs a new
 * coroutine or is left to the current one.
 */
#include "managers/proxy_manager.h"

#include "actions/detached_task.h"
#include "common/print.h"
#include "platform/desktop/desktop_objects.h"
#include "platform/desktop/proxy.h"
#include "providers/derived_cells.h"
#include "providers/desktop_cells.h"
#include "providers/global_state.h"
#include "providers/state_container.h"

using namespace Qt::StringLiterals;

namespace tovra {

ProxyManager::ProxyManager(StateContainer& cells, QObject* parent) : QObject(parent), cells_(cells)
{
    // The lambda keeps its own copy of this flag, which is why it is mutable.
    bool first = true;
    cells_.listen(
        proxyStateProvider(), this,
        [this, first](const ProxyState& previous, const ProxyState& next) mutable {
            // The immediate first call has no previous value: it always counts.
            if (!first && previous == next)
                return;
            first = false;
            schedule(next);
        },
        true);
}

ProxyManager::~ProxyManager() { *alive_ = false; }

void ProxyManager::schedule(ProxyState state)
{
    pending_.push_back(std::move(state));
    if (running_)
        return;
    // Set before the coroutine starts: it runs at once up to its first suspension and may even
    // finish there, clearing the flag again.
    running_ = true;
    runDetached(drain(), u"system proxy"_s);
}

QCoro::Task<void> ProxyManager::drain()
{
    // The coroutine's own share of the flag stays readable after the manager is gone.
    const auto alive = alive_;
    while (*alive && !pending_.empty()) {
        ProxyState state = std::move(pending_.front());
        pending_.pop_front();
        try {
            auto applying = apply(std::move(state));
            co_await applying;
        } catch (...) {
            commonPrint().log(u"update system proxy failed: "_s + errorText(std::current_exception()),
                              LogLevel::warning);
        }
    }
    if (*alive)
        running_ = false;
}

QCoro::Task<void> ProxyManager::apply(ProxyState state)
{
    platform::Proxy* proxy = cells_.read(desktopObjectsProvider())->proxy();
    if (!proxy)
        co_return;
    std::optional<bool> done;
    if (state.isStart && state.systemProxy) {
        auto starting = proxy->startProxy(static_cast<int>(state.port), state.bassDomain);
        done = co_await starting;
    } else {
        auto stopping = proxy->stopProxy();
        done = co_await stopping;
    }
    // An empty result compares unequal to false, so only an explicit false is logged.
    if (done == false)
        commonPrint().log(u"update system proxy failed"_s, LogLevel::warning);
}

} // namespace tovra
