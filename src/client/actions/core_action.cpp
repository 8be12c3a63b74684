/*
 * Brings the core down and up again and keeps coreStatusProvider in step with it. tryStartCore
 * leads to restartCore when the core is not up, and restartCore runs shutdown, connectCore and
 * initCore in that order before SetupAction starts the proxy or applies the profile. A coroutine
 * that goes back to the container after a wait first checks a QPointer to its context, which may
 * have gone meanwhile. The text of a failed start goes to one notifier shared by the whole
 * process.
 */
#include "actions/core_action.h"

#include "actions/proxies_action.h"
#include "actions/setup_action.h"
#include "common/print.h"
#include "core/core_controller.h"
#include "helper/system.h"
#include "providers/app_state_cells.h"
#include "providers/derived_cells.h"
#include "providers/service_cells.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

namespace tovra {

namespace {
using namespace std::chrono_literals;
// A start that succeeds at once still takes this long, so the connecting
// state is seen rather than flickering.
constexpr auto minimumConnect = 300ms;
} // namespace

void CoreStartFailureNotifier::setValue(std::optional<QString> value)
{
    if (value == value_)
        return;
    value_ = std::move(value);
    Q_EMIT changed();
}

CoreStartFailureNotifier& windowsCoreStartFailureNotifier()
{
    // Created on first use and never deleted, so the reference stays valid for listeners until the
    // process ends.
    static auto* notifier = new CoreStartFailureNotifier;
    return *notifier;
}

QCoro::Task<bool> isWindowsHelperServiceRunning(System& system)
{
    try {
        // The ping is started inside the try, so a throw from the call itself also counts as "not
        // running", like one from the wait.
        auto ping = system.checkIsAdmin();
        co_return co_await std::move(ping);
    } catch (...) {
        co_return false;
    }
}

CoreController& CoreAction::core() { return *container().read(coreControllerProvider()); }

QCoro::Task<bool> CoreAction::connectCore()
{
    QPointer<QObject> alive(context());
    container().set(coreStatusProvider(), CoreStatus::connecting);
    QElapsedTimer took;
    took.start();
    auto starting = core().preload();
    const QString failure = co_await std::move(starting);
    // With 120 ms spent on the start, 180 ms are left to wait; with 450 ms the result is -150 ms
    // and the timer is skipped. A failed start waits in the same way.
    const auto left = minimumConnect - std::chrono::milliseconds(took.elapsed());
    if (left > 0ms) {
        // A precise timer: a coarse one may fire up to 5 % early (the
        // connecting state would then be cut short) or as much late.
        QTimer minimum;
        minimum.setTimerType(Qt::PreciseTimer);
        minimum.setSingleShot(true);
        minimum.start(left);
        co_await minimum;
    }
    if (!alive)
        co_return false;
    if (!failure.isEmpty()) {
        container().set(coreStatusProvider(), CoreStatus::disconnected);
        showCoreStartFailure(failure);
        co_return false;
    }
    // A start that worked clears the text of an earlier failure, so the notifier speaks only of
    // the latest attempt.
    windowsCoreStartFailureNotifier().setValue(std::nullopt);
    container().set(coreStatusProvider(), CoreStatus::connected);
    co_return true;
}

QCoro::Task<bool> CoreAction::tryStartCore(bool force)
{
    if (core().isCompleted())
        co_return false;
    auto restart = restartCore(force);
    co_await std::move(restart);
    co_return true;
}

QCoro::Task<void> CoreAction::restartCore(bool force)
{
    QPointer<QObject> alive(context());
    // Read before the next line overwrites the status; shutdown needs to know whether the core was
    // connecting or connected until now.
    const bool wasUp = container().read(coreStatusProvider()) != CoreStatus::disconnected;
    container().set(coreStatusProvider(), CoreStatus::disconnected);
    // The core that took the chain goes; the next one holds nothing yet.
    container().set(tovraChainInCoreProvider(), std::nullopt);
    // Until the next core is initialised, no configuration reaches it.
    std::shared_ptr<void> configurationHold = core().holdConfiguration();
    auto shutdown = core().shutdown(wasUp);
    co_await std::move(shutdown);
    if (!alive)
        co_return;
    auto connecting = connectCore();
    const bool connected = co_await std::move(connecting);
    // On a failed connect the status and the failure text are already set by connectCore, and the
    // hold is released as this coroutine ends.
    if (!alive || !connected)
        co_return;
    auto init = initCore();
    co_await std::move(init);
    // Released before the set-up below, which is what sends the new core its configuration.
    configurationHold.reset();
    if (!alive)
        co_return;
    SetupAction& setup = container().notifier(setupActionProvider());
    if (force || container().read(isStartProvider())) {
        // The road's own call: it must not queue behind the connect that
        // asked for this restart.
        auto start = setup.updateStatusNow(true, true);
        co_await std::move(start);
    } else {
        auto apply = setup.applyProfile(true);
        co_await std::move(apply);
    }
}

QCoro::Task<void> CoreAction::initCore()
{
    QPointer<QObject> alive(context());
    if (container().read(coreStatusProvider()) != CoreStatus::connected)
        co_return;
    auto asking = core().isInit();
    const bool initialised = co_await std::move(asking);
    if (!alive)
        co_return;
    // A core that is already initialised is not initialised twice; only the client's list of its
    // groups is read again.
    if (initialised) {
        auto groups = container().notifier(proxiesActionProvider()).updateGroups();
        co_await std::move(groups);
        co_return;
    }
    auto init = core().init(int(container().read(versionProvider())));
    const bool result = co_await std::move(init);
    commonPrint().log(u"init result: "_s + (result ? u"true"_s : u"false"_s));
}

void CoreAction::showCoreStartFailure(const QString& text) { windowsCoreStartFailureNotifier().setValue(text); }

const CellDef<CoreAction>& coreActionProvider()
{
    static const CellDef<CoreAction> def = actionCell<CoreAction>("coreActionProvider");
    return def;
}

} // namespace tovra
