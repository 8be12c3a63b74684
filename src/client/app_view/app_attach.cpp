/*
 * Runs the work that follows the first frame as a sequence of hooks, and supplies the real hooks
 * over the state container. Small wrappers call, start or await each hook and turn an exception
 * into an entry in a shared failure list, so later steps still run. The list is written to the log
 * once the attach is marked done; from then on a started step that fails logs by itself. The steps
 * for a damaged preferences store and for the helper-service check are here too.
 */
#include "app_view/app_attach.h"

#include "actions/common_action.h"
#include "actions/core_action.h"
#include "actions/detached_task.h"
#include "actions/profiles_action.h"
#include "actions/setup_action.h"
#include "actions/system_action.h"
#include "common/enum_meta.h"
#include "common/future_ext.h"
#include "common/app_path.h"
#include "common/print.h"
#include "core/core_controller.h"
#include "l10n/current_app_localizations.h"
#include "preferences/preferences.h"
#include "providers/service_cells.h"
#include "app_view/permissions.h"
#include "helper/windows.h"
#include "platform/desktop/desktop_objects.h"
#include "platform/desktop/window.h"
#include "platform/autostart/auto_launch.h"
#include "providers/app_state_cells.h"
#include "providers/desktop_cells.h"
#include "providers/global_state.h"
#include "providers/settings_cells.h"
#include "providers/state_container.h"

#include <QCoro/QCoroTimer>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <chrono>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tovra {

namespace {

struct Failure {
    QString title;
    std::exception_ptr error;
};

// Shared between attach and the steps it starts, which can finish after attach has returned; hence
// the shared pointer in the functions that start them.
struct Failures {
    QList<Failure> list;
    bool logged = false; // from then on a failure is logged when it happens
};

void logFailure(const Failure& failure)
{
    commonPrint().log(failure.title + u" ===> "_s + errorText(failure.error) + u", "_s + stackOf(failure.error),
                      LogLevel::warning);
}

// Takes its arguments by value because the coroutine outlives the call in startStep, and its frame
// must own what it uses after the first suspension.
QCoro::Task<void> guardStarted(QCoro::Task<void> task, QString title, std::shared_ptr<Failures> failures)
{
    try {
        co_await std::move(task);
    } catch (...) {
        Failure failure{std::move(title), std::current_exception()};
        // Once the list has been written out nobody reads it again, so a late failure has to go
        // straight to the log.
        if (failures->logged)
            logFailure(failure);
        else
            failures->list.append(std::move(failure));
    }
}

// Runs an awaited step; a failure is kept for the log.
QCoro::Task<void> awaitStep(AttachHooks::Step step, QString title, std::shared_ptr<Failures> failures)
{
    // An absent hook completes at once, so attach can await the result without testing the hook
    // itself.
    if (!step)
        co_return;
    try {
        // The step was passed by value, so the function object and its captures stay in this frame
        // until the task it returned has finished.
        auto running = step();
        co_await running;
    } catch (...) {
        failures->list.append({std::move(title), std::current_exception()});
    }
}

// Starts a step without waiting for it. Its failure is kept like an awaited
// step's while the attach runs, and logged when it happens afterwards.
void startStep(const AttachHooks::Step& step, QString title, const std::shared_ptr<Failures>& failures)
{
    if (!step)
        return;
    QCoro::Task<void> task;
    // A hook can throw before it returns a task. That case is caught here, while a failure inside
    // the running task is caught by guardStarted, which then keeps running without anyone holding
    // its task.
    try {
        task = step();
    } catch (...) {
        failures->list.append({std::move(title), std::current_exception()});
        return;
    }
    (void)guardStarted(std::move(task), std::move(title), failures);
}

// Takes the failures by reference, unlike the other wrappers, because the step ends before this
// function returns.
void callStep(const std::function<void()>& step, QString title, Failures& failures)
{
    if (!step)
        return;
    try {
        step();
    } catch (...) {
        failures.list.append({std::move(title), std::current_exception()});
    }
}

// Runs `step` from the next turn of the event loop. The update check builds
// the gateway client before it first waits (several milliseconds on the UI
// thread); started there, that would hold up the steps the attach waits for,
// the core connection among them.
QCoro::Task<void> onNextTurn(AttachHooks::Step step)
{
    QTimer turn;
    turn.setSingleShot(true);
    // A zero timeout fires when control is back in the event loop, after the caller has gone on to
    // its next steps. The timer lives in the coroutine frame and so lasts through the wait.
    turn.start(0);
    co_await turn;
    auto running = step();
    co_await running;
}

QCoro::Task<void> showWindow(platform::DesktopObjects* objects)
{
    if (platform::Window* window = objects->window()) {
        auto showing = window->show();
        co_await showing;
    }
}

// The check itself is synchronous; the coroutine only gives it the shape of a step. The shared
// pointer in the frame keeps the object alive while it runs.
QCoro::Task<void> checkPermissions(std::shared_ptr<Permissions> permissions)
{
    permissions->check();
    co_return;
}

QCoro::Task<void> updateAutoLaunch(bool wanted)
{
    if (platform::AutoLaunch* launch = platform::autoLaunch())
        launch->updateStatus(wanted);
    co_return;
}

} // namespace

QCoro::Task<void> handleFailedPreference(StateContainer* cells)
{
    const Preferences* preferences = cells->read(preferencesProvider());
    // A missing preferences object is treated like a store that did not open.
    if (preferences && preferences->isInit())
        co_return;
    const AppLocalizations& texts = currentAppLocalizations();
    MessageOptions options;
    options.title = texts.tip();
    // Stays empty when the dialog fails, which counts as a refusal below: the file is deleted on
    // an explicit yes and on nothing else.
    std::optional<bool> confirmed;
    try {
        auto asking = globalState().showMessage(texts.cacheCorrupt(), options);
        confirmed = co_await asking;
    } catch (...) {
        // No dialog could be shown: nothing is deleted, and the client ends
        // all the same (it cannot run without its preferences).
        qWarning().noquote() << "cacheCorrupt:" << errorText(std::current_exception());
    }
    if (confirmed.value_or(false)) {
        const QString path = appPath().sharedPreferencesPath();
        // A failed delete is only reported; leaving the client does not depend on it.
        if (QFileInfo::exists(path) && !QFile::remove(path))
            qWarning().noquote() << "could not delete" << path;
    }
    auto leaving = cells->notifier(systemActionProvider()).handleExit();
    co_await leaving;
}

QString helperServiceNotReadyText(const QString& statusName)
{
    return u"tovraHelperService is not ready on startup: "_s + statusName;
}

QCoro::Task<void> preflightWindowsHelperService(HelperServiceCheck check)
{
    try {
        auto asking = check ? check() : windows().checkService();
        // The timeout handler throws instead of returning a status, so running out of time reaches
        // the same catch as a failing check and gives one warning.
        auto limited =
            withTimeout<WindowsHelperServiceStatus>(std::move(asking), 2s, []() -> WindowsHelperServiceStatus {
                throw TracedRuntimeError("the check did not finish within 2 s");
            });
        const WindowsHelperServiceStatus status = co_await std::move(limited);
        if (status != WindowsHelperServiceStatus::running)
            commonPrint().log(helperServiceNotReadyText(enumDiagnostic(status)), LogLevel::warning);
    } catch (...) {
        commonPrint().log(u"Failed to check tovraHelperService on startup: "_s + errorText(std::current_exception()),
                          LogLevel::warning);
    }
}

// The hooks are taken by value so that their captures live in this frame across the waits. The
// state is held by reference and must outlive the whole run.
QCoro::Task<void> attach(GlobalState& state, AttachHooks hooks)
{
    // The flag is set only near the end, so this stops a repeated call; two runs must not overlap.
    if (state.attached())
        co_return;
    QElapsedTimer took;
    took.start();
    auto failures = std::make_shared<Failures>();

    callStep(hooks.installErrorHook, u"installErrorHook"_s, *failures);
    callStep(hooks.updateTray, u"updateTray"_s, *failures);
    startStep(hooks.autoCheckUpdate, u"autoCheckUpdate"_s, failures);
    startStep(hooks.updateAutoLaunch, u"updateAutoLaunch"_s, failures);
    auto showing = awaitStep(hooks.showWindow, u"showWindow"_s, failures);
    co_await showing;
    startStep(hooks.preflightHelperService, u"preflightWindowsHelperService"_s, failures);
    auto checkingPreferences = awaitStep(hooks.handleFailedPreference, u"handleFailedPreference"_s, failures);
    co_await checkingPreferences;

    // Stays false when the hook is absent or throws, and the two core steps below are then
    // skipped.
    bool connected = false;
    // Taken before the connect begins, so no configuration can slip in between the connection and
    // the end of initCore. It stays null when there is no hook or the hook fails.
    std::shared_ptr<void> configurationHold;
    callStep([&] { configurationHold = hooks.holdConfiguration ? hooks.holdConfiguration() : nullptr; },
             u"holdConfiguration"_s, *failures);
    if (hooks.connectCore) {
        try {
            auto connecting = hooks.connectCore();
            connected = co_await connecting;
        } catch (...) {
            failures->list.append({u"connectCore"_s, std::current_exception()});
        }
    }
    // A downloaded profile is the core's to judge: the update starts once
    // the core is there, or once the connect has given up on it. Started
    // before, its verdicts ran out of time against a core slow to come up,
    // and the local check alone decided.
    startStep(hooks.autoUpdateProfiles, u"autoUpdateProfiles"_s, failures);
    if (connected) {
        auto initialising = awaitStep(hooks.initCore, u"initCore"_s, failures);
        co_await initialising;
        // Released before initStatus runs and not at the end of the block. awaitStep keeps a
        // failure of initCore to itself, so this line is reached in that case as well.
        configurationHold.reset();
        auto settingStatus = awaitStep(hooks.initStatus, u"initStatus"_s, failures);
        co_await settingStatus;
    }
    // Releases the hold when the core did not connect; after a connection it is already empty and
    // this does nothing.
    configurationHold.reset();
    callStep(hooks.markInit, u"Init"_s, *failures);

    state.markAttached();
    startStep(hooks.checkPermissions, u"checkPermissions"_s, failures);
    // Nothing is awaited between this loop and setting the logged flag, so a started step cannot
    // resume in between and add a failure that would be cleared unlogged.
    for (const Failure& failure : failures->list)
        logFailure(failure);
    // Counted before the list is cleared. Started steps that fail later are logged but are not
    // part of this number.
    const qsizetype failed = failures->list.size();
    failures->list.clear();
    failures->logged = true;
    commonPrint().log(u"tovra.startup attached in %1 ms, core %2, %3 failed step(s)"_s.arg(took.elapsed())
                          .arg(connected ? u"connected"_s : u"not connected"_s)
                          .arg(failed),
                      LogLevel::info);
}

// The hooks capture the container by reference, so it must outlive them and the steps they start.
// Cells and actions are looked up when a hook runs, not when it is built.
AttachHooks attachHooksFor(StateContainer& cells)
{
    AttachHooks hooks;
    hooks.updateTray = [&cells] { cells.notifier(systemActionProvider()).updateTray(); };
    hooks.autoUpdateProfiles = [&cells] { return cells.notifier(profilesActionProvider()).autoUpdateProfiles(); };
    hooks.autoCheckUpdate = [&cells] {
        return onNextTurn([&cells] { return cells.notifier(commonActionProvider()).autoCheckUpdate(); });
    };
    hooks.updateAutoLaunch = [&cells] { return updateAutoLaunch(cells.read(appSettingProvider()).autoLaunch); };
    hooks.showWindow = [&cells] { return showWindow(cells.read(desktopObjectsProvider())); };
    hooks.preflightHelperService = [] { return preflightWindowsHelperService(); };
    hooks.handleFailedPreference = [&cells] { return handleFailedPreference(&cells); };
    hooks.holdConfiguration = [&cells] { return cells.read(coreControllerProvider())->holdConfiguration(); };
    hooks.connectCore = [&cells] { return cells.notifier(coreActionProvider()).connectCore(); };
    hooks.initCore = [&cells] { return cells.notifier(coreActionProvider()).initCore(); };
    hooks.initStatus = [&cells] { return cells.notifier(setupActionProvider()).initStatus(); };
    hooks.markInit = [&cells] { cells.set(initProvider(), true); };
    // The permissions object is created with the hooks and shared, so the started check keeps it
    // alive even if the hooks are destroyed first.
    hooks.checkPermissions = [permissions = std::make_shared<Permissions>(cells)] {
        return checkPermissions(permissions);
    };
    return hooks;
}

} // namespace tovra
