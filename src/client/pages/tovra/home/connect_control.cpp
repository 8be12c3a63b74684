/*
 * Runs the connect button as coroutines over the run's cells and the page's hooks.
 * handleConnectPressed decides between stopping, sending the user to the store, refreshing nodes
 * and starting; setConnectionState then races the change against a time limit and sorts the
 * outcome into success, time-out or failure. The page or the cells may go away during any wait, so
 * code that resumes and still needs them checks again first.
 */
#include "pages/tovra/home/connect_control.h"

#include "actions/detached_task.h"
#include "common/future_ext.h"
#include "pages/tovra/brand/gateway_error_texts.h"
#include "providers/app_state_cells.h"
#include "providers/derived_cells.h"
#include "pages/tovra/account/tovra_shell_services.h"
#include "views/frame_services.h"
#include "providers/settings_cells.h"

#include <exception>

namespace tovra::pages::home {

namespace {

// The proxy started or stopped, as a result the time limit can race: true
// once it ended.
QCoro::Task<bool> statusReached(ConnectControl::StatusChange change, bool target)
{
    // `change` is taken by value so that the coroutine holds its own copy of the callable; the
    // work can outlast the control whose hooks it came from.
    auto running = change(target);
    co_await running;
    co_return true;
}

// The stop after a start that ran out of time: its outcome is nobody's
// business, not even a late failure's.
QCoro::Task<void> stopUnwatched(ConnectControl::StatusChange change, std::chrono::milliseconds limit)
{
    try {
        // Uses only its own parameters and no ConnectControl, so it can finish after the page is
        // gone.
        auto bounded = withTimeout<bool>(statusReached(std::move(change), false), limit, [] { return false; });
        co_await bounded;
    } catch (...) {
    }
}

} // namespace

std::chrono::milliseconds connectionTimeLimit(bool target, bool tunWanted, const ConnectLimits& limits)
{
    // A stop ignores TUN. With the default limits a stop gets 12 s, a plain start 22 s and a start
    // with TUN 35 s.
    if (!target)
        return limits.disconnect;
    return tunWanted ? limits.connectWithTun : limits.connect;
}

ConnectControl::ConnectControl(StateContainer* cells, Hooks hooks, ConnectLimits limits, QObject* parent)
    : QObject(parent), cells_(cells), hooks_(std::move(hooks)), limits_(limits)
{}

bool ConnectControl::mounted() const { return cells_ && (!hooks_.mounted || hooks_.mounted()); }

bool ConnectControl::tunWanted() const { return cells_ && cells_->read(patchClashConfigProvider()).tun.enable; }

QCoro::Task<void> ConnectControl::handleConnectPressed(bool active, bool hasNodes)
{
    // Guards the wait for the refresh below: the control may be destroyed before the coroutine
    // resumes.
    QPointer self{this};
    if (!cells_)
        co_return;
    // A running proxy is always stopped, plan or not.
    if (cells_->read(isStartProvider())) {
        auto stopping = setConnectionState(false);
        co_await stopping;
        co_return;
    }
    if (!active) {
        account::TovraShellServices::frameOf(this).showNotifier(connect_texts::buyFirst);
        if (hooks_.openStore)
            hooks_.openStore();
        co_return;
    }
    if (!hasNodes) {
        auto refreshing = refreshMissingNodes();
        const bool refreshed = co_await refreshing;
        // `self` must be tested first, because mounted() reads members. A refresh that brought no
        // nodes ends the attempt without a start.
        if (!self || !refreshed || !mounted())
            co_return;
    }
    auto starting = setConnectionState(true);
    co_await starting;
}

QCoro::Task<bool> ConnectControl::refreshMissingNodes()
{
    account::TovraShellServices::frameOf(this).showNotifier(connect_texts::refreshingNodes);
    if (!hooks_.refreshProfile)
        co_return false;
    auto refreshing = hooks_.refreshProfile();
    const bool refreshed = co_await refreshing;
    co_return refreshed;
}

QCoro::Task<void> ConnectControl::setConnectionState(bool target)
{
    QPointer self{this};
    if (!cells_ || !hooks_.changeStatus)
        co_return;
    // Fixed before the change begins, so switching TUN during the wait does not alter the limit.
    const auto limit = connectionTimeLimit(target, tunWanted(), limits_);
    bool reached = false;
    std::exception_ptr failure;
    try {
        // statusReached can only yield true and the fallback yields false, so `reached` being
        // false without an exception means that time ran out.
        auto bounded = withTimeout<bool>(statusReached(hooks_.changeStatus, target), limit, [] { return false; });
        reached = co_await bounded;
    } catch (...) {
        // Kept beyond the catch block so that the check for a vanished page comes before any
        // handling of the failure.
        failure = std::current_exception();
    }
    if (!self || !mounted())
        co_return;
    if (!failure) {
        if (!reached)
            handleConnectionTimeout(target);
        co_return;
    }
    // The TUN state after the failure decides: a start that failed with TUN
    // on most likely failed for TUN.
    if (target && tunWanted()) {
        rollbackWindowsTunAfterConnectionFailure();
        account::TovraShellServices::frameOf(this).showNotifier(connect_texts::tunStartFailed);
    } else {
        account::TovraShellServices::frameOf(this).showNotifier(brand::friendlyGatewayError(failure),
                                                                platform::MessageKind::failure);
    }
}

void ConnectControl::handleConnectionTimeout(bool target)
{
    // A late stop gets a message only; no second stop is started.
    if (!target) {
        account::TovraShellServices::frameOf(this).showNotifier(connect_texts::stopTimedOut);
        return;
    }
    if (!cells_)
        return;
    // Read before the rollback, which switches the setting off; reading it afterwards would always
    // pick the plain time-out message.
    const bool tun = tunWanted();
    if (tun)
        rollbackWindowsTunAfterConnectionFailure();
    // Detached, so the message below appears at once instead of after the stop, which may be
    // awaited for up to 8 s by default.
    if (hooks_.changeStatus)
        runDetached(stopUnwatched(hooks_.changeStatus, limits_.stopAfterTimeout),
                    QStringLiteral("stop after a connect time-out"));
    account::TovraShellServices::frameOf(this).showNotifier(tun ? connect_texts::tunStartTimedOut
                                                                : connect_texts::startTimedOut);
}

void ConnectControl::rollbackWindowsTunAfterConnectionFailure()
{
    if (!cells_)
        return;
    // Both cells are cleared. tunWanted() reads the configuration one, so the next start counts as
    // plain and gets the shorter limit unless TUN is switched on again.
    cells_->set(realTunEnableProvider(), false);
    cells_->update(patchClashConfigProvider(), [](const PatchClashConfig& config) {
        return config.copyWithTun([](Tun& tun) { tun.enable = false; });
    });
}

} // namespace tovra::pages::home
