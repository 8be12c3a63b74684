#include "actions/system_action.h"

#include "actions/store_action.h"
#include "common/debouncer.h"
#include "common/print.h"
#include "core/core_controller.h"
#include "core/wake_list.h"
#include "platform/desktop/desktop_objects.h"
#include "platform/desktop/proxy.h"
#include "platform/desktop/tray.h"
#include "platform/desktop/window.h"
#include "platform/process/exit_watchdog.h"
#include "platform/process/termination_request.h"
#include "preferences/preferences.h"
#include "providers/app_state_cells.h"
#include "providers/derived_cells.h"
#include "providers/desktop_cells.h"
#include "providers/global_state.h"
#include "providers/service_cells.h"
#include "providers/settings_cells.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QPointer>

#include <chrono>
#include <exception>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tovra {

namespace {

constexpr auto forcedExitAfter = 3s;
// Waiters of a running exit: by then the watchdog has ended the process.
constexpr auto exitWaitLimit = 5s;

QCoro::Task<void> logFailure(QCoro::Task<void> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (...) {
        commonPrint().log(what + u" failed: "_s + errorText(std::current_exception()), LogLevel::warning);
    }
}

QCoro::Task<std::optional<bool>> nothingToAsk() { co_return std::nullopt; }
QCoro::Task<void> nothingToDo() { co_return; }

// Each step's time in the log, so that a slow end shows which step held it.
class StepClock {
public:
    StepClock() { clock_.start(); }
    void done(QStringView step) { commonPrint().log(u"exit step %1 took %2 ms"_s.arg(step).arg(clock_.restart())); }

private:
    QElapsedTimer clock_;
};

} // namespace

SystemAction::SystemAction() : exitDone_(std::make_unique<WakeList>()) {}

SystemAction::~SystemAction() = default;

void SystemAction::updateTray()
{
    platform::Tray* tray = container().read(desktopObjectsProvider())->tray();
    if (!tray)
        return;
    auto updating = tray->update(std::any(container().read(trayStateProvider())));
    // Not waited for; a failure is only logged.
    logFailure(std::move(updating), u"tray update"_s);
}

QCoro::Task<void> SystemAction::handleExit()
{
    if (exited_)
        co_return;
    if (exiting_) {
        auto pendingWait = exitDone_->wait(exitWaitLimit);
        co_await std::move(pendingWait);
        co_return;
    }
    exiting_ = true;
    QElapsedTimer took;
    took.start();
    // The system's request to end waited this long for the event loop.
    if (const std::optional<qint64> requested = platform::terminationRequestedAt())
        commonPrint().log(
            u"exit began %1 ms after the system's request to end"_s.arg(took.msecsSinceReference() - *requested));
    // 1. The forced end, from a thread of its own.
    watchdog_ = std::make_unique<platform::ExitWatchdog>(container().read(processEndProvider()));
    watchdog_->arm(forcedExitAfter);
    QPointer<QObject> alive(context());
    try {
        auto steps = runExitSteps();
        co_await steps;
    } catch (...) {
        // A failing step skips the rest; the process ends all the same.
        commonPrint().log(u"exit: "_s + errorText(std::current_exception()), LogLevel::warning);
    }
    if (!alive)
        co_return;
    // How long the orderly end took, against the forced end's 3 s: a
    // process watched from outside ends later by its teardown and by the
    // machine's load, which this leaves out.
    commonPrint().log(u"exit path took %1 ms"_s.arg(took.elapsed()));
    // 6. The end, exit code 0.
    container().read(processEndProvider())(0);
    // Only a stand-in end returns: the forced end is not needed any more.
    watchdog_.reset();
    exited_ = true;
    exitDone_->wakeAll();
}

QCoro::Task<void> SystemAction::runExitSteps()
{
    QPointer<QObject> alive(context());
    StepClock step;
    // A settings change made just before leaving is still saved.
    debouncer().flush(FunctionTag::savePreferences);
    step.done(u"settings");
    platform::DesktopObjects* objects = container().read(desktopObjectsProvider());
    // 2. The system proxy and the tray icon, side by side.
    platform::Proxy* proxy = objects->proxy();
    platform::Tray* tray = objects->tray();
    auto stopping = proxy ? proxy->stopProxy() : nothingToAsk();
    auto removing = tray ? tray->destroy() : nothingToDo();
    std::exception_ptr failure;
    try {
        co_await stopping;
    } catch (...) {
        failure = std::current_exception();
    }
    co_await removing;
    step.done(u"system proxy and tray");
    if (failure)
        std::rethrow_exception(failure);
    if (!alive)
        co_return;
    // 3. The window.
    if (platform::Window* window = objects->window()) {
        auto closing = window->close();
        co_await closing;
        step.done(u"window");
        if (!alive)
            co_return;
    }
    // 4. The core link: the core, the helper's core and the pipe server.
    auto destroying = container().read(coreControllerProvider())->destroy();
    co_await destroying;
    step.done(u"core link");
    // 5.
    commonPrint().log(u"exit"_s);
}

QCoro::Task<void> SystemAction::handleBackOrExit()
{
    if (exiting_) {
        // The window's own close while leaving: never to the tray.
        auto leaving = handleExit();
        co_await leaving;
        co_return;
    }
    if (container().read(backBlockProvider()))
        co_return;
    if (!container().read(appSettingProvider()).minimizeOnExit) {
        auto leaving = handleExit();
        co_await leaving;
        co_return;
    }
    // A store that is not open answers false; the window hides all the same.
    container().read(preferencesProvider())->saveConfig(container().read(configProvider()));
    if (platform::Window* window = container().read(desktopObjectsProvider())->window()) {
        auto hiding = window->hide();
        co_await hiding;
    }
}

void SystemAction::updateAutoLaunch()
{
    container().update(appSettingProvider(), [](AppSettingProps props) {
        props.autoLaunch = !props.autoLaunch;
        return props;
    });
}

void SystemAction::updateSystemProxy()
{
    container().update(networkSettingProvider(), [](NetworkProps props) {
        props.systemProxy = !props.systemProxy;
        return props;
    });
}

void SystemAction::updateTun()
{
    container().update(patchClashConfigProvider(), [](PatchClashConfig config) {
        config.tun.enable = !config.tun.enable;
        return config;
    });
}

QCoro::Task<void> SystemAction::updateVisible()
{
    platform::Window* window = container().read(desktopObjectsProvider())->window();
    if (!window)
        co_return;
    auto asking = window->isVisible();
    const std::optional<bool> visible = co_await asking;
    if (visible.value_or(true)) {
        auto hiding = window->hide();
        co_await hiding;
    } else {
        auto showing = window->show();
        co_await showing;
    }
}

QCoro::Task<void> SystemAction::updateLocalIp()
{
    QPointer<QObject> alive(context());
    container().set(localIpProvider(), std::nullopt);
    QTimer pause;
    pause.setSingleShot(true);
    pause.start(300ms);
    co_await pause;
    if (!alive)
        co_return;
    container().set(localIpProvider(), std::optional<QString>(container().read(localIpSourceProvider())()));
}

const CellDef<SystemAction>& systemActionProvider()
{
    static const CellDef<SystemAction> def = actionCell<SystemAction>("systemActionProvider");
    return def;
}

} // namespace tovra
