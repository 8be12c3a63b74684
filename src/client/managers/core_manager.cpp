/*
 * Receives the core's events and carries state changes back to the core. Short steps run inside
 * guarded, which logs a failure, while the two operations that wait for the core run as detached
 * coroutines. Both the coroutines and the delayed jobs hold a QPointer and stop when the manager
 * has gone. Delay results and loaded providers share the same pattern: state is updated at once,
 * and the refresh of the groups follows through the debouncer.
 */
#include "managers/core_manager.h"

#include "actions/detached_task.h"
#include "actions/proxies_action.h"
#include "actions/setup_action.h"
#include "common/debouncer.h"
#include "common/print.h"
#include "core/core_controller.h"
#include "platform/desktop/frame_hook.h"
#include "providers/app_state_cells.h"
#include "providers/derived_cells.h"
#include "providers/global_state.h"
#include "providers/service_cells.h"
#include "providers/settings_cells.h"

namespace tovra {

namespace {

using namespace std::chrono_literals;

// Bursts of delay results and loaded providers refresh the groups once.
constexpr auto burstQuiet = 5s;

void logFailure(const QString& title, std::exception_ptr error)
{
    commonPrint().log(title + u" ===> "_s + errorText(error), LogLevel::warning);
}

} // namespace

std::optional<QString> friendlyCoreLogMessage(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QString lower = trimmed.toLower();
    // Only a line that consists of nothing but one of these texts is dropped. "Not initialized"
    // gives none, while "core not initialized" passes on to the next test and is replaced by the
    // notice.
    if (lower == u"not initialized"_s || lower == u"service disconnected"_s)
        return std::nullopt;
    if (lower.contains(u"not initialized"_s))
        return u"代理服务正在初始化，请稍后再试。"_s;
    return trimmed;
}

QString friendlyCoreCrashMessage(const QString& text)
{
    const QString trimmed = text.trimmed();
    // An empty message and the plain disconnect text both become the general text about the
    // dropped link; unlike in the log filter, case matters here.
    if (trimmed.isEmpty() || trimmed == u"Service disconnected"_s)
        return CoreController::linkDroppedText;
    return trimmed;
}

CoreManager::CoreManager(StateContainer& cells, platform::FrameHook& frames, Foreground foreground, QObject* parent)
    : QObject(parent), cells_(cells), frames_(frames), foreground_(std::move(foreground)), delays_(&cells)
{
    // The event manager holds a bare pointer to this object, so the destructor has to remove it
    // again.
    coreEventManager().addListener(this);

    cells_.listen(currentProfileIdProvider(), this,
                  [this](const std::optional<qint64>& previous, const std::optional<qint64>& next) {
                      if (previous == next)
                          return;
                      QPointer<CoreManager> self(this);
                      // The setup waits for the next frame, and the manager may be destroyed
                      // before that, which the weak pointer catches.
                      frames_.afterNextFrame([self] {
                          if (self)
                              self->guarded("fullSetup",
                                            [&] { self->cells_.notifier(setupActionProvider()).fullSetup(); });
                      });
                  });
    cells_.listen(updateParamsProvider(), this, [this](const UpdateParams& previous, const UpdateParams& next) {
        if (previous != next)
            guarded("updateConfig", [&] { cells_.notifier(setupActionProvider()).updateConfigDebounce(); });
    });
    cells_.listen(
        appSettingProvider(), this,
        [this](const AppSettingProps& previous, const AppSettingProps& next) {
            // The first call has previous == next and must still switch.
            const bool first = &previous == &next || previous == next;
            // A change to some other setting arrives here too; with openLogs the same on both
            // sides, the log stream is left as it is.
            if (!first && previous.openLogs == next.openLogs)
                return;
            guarded("openLogs", [&] {
                if (next.openLogs)
                    core().startLog();
                else
                    core().stopLog();
            });
        },
        true);
}

CoreManager::~CoreManager() { coreEventManager().removeListener(this); }

CoreController& CoreManager::core() { return *cells_.read(coreControllerProvider()); }

void CoreManager::guarded(const char* title, const std::function<void()>& step)
{
    // Catches only what the step throws before it returns. Work the step leaves for later is
    // outside this try, which is why the debounced jobs call guarded again when they run.
    try {
        step();
    } catch (...) {
        logFailure(QString::fromLatin1(title), std::current_exception());
    }
}

void CoreManager::onLog(const Log& log)
{
    // Lines of other levels are ignored here and never become a message.
    if (log.logLevel != LogLevel::error)
        return;
    guarded("onLog", [&] {
        if (const auto text = friendlyCoreLogMessage(log.payload))
            globalState().showNotifier(*text, platform::MessageKind::failure);
    });
}

void CoreManager::onDelay(const Delay& delay)
{
    guarded("onDelay", [&] {
        // Each result is handed over as it arrives; only the refresh of the groups below is held
        // back, so a group test with many nodes does not refresh once per node.
        delays_.add(delay);
        QPointer<CoreManager> self(this);
        debouncer().call(
            FunctionTag::updateDelay,
            [self] {
                if (self)
                    self->guarded("updateDelay",
                                  [&] { self->cells_.notifier(proxiesActionProvider()).updateGroupsDebounce(); });
            },
            burstQuiet);
    });
}

void CoreManager::onRequest(const TrackerInfo& connection)
{
    guarded("onRequest", [&] { cells_.notifier(requestsProvider()).addTracker(connection); });
}

// loaded takes the name by value, so the coroutine owns a copy and does not depend on the event's
// reference after its first wait.
void CoreManager::onLoaded(const QString& providerName) { runDetached(loaded(providerName), u"onLoaded"_s); }

QCoro::Task<void> CoreManager::loaded(QString providerName)
{
    QPointer<CoreManager> self(this);
    auto asking = core().getExternalProvider(std::move(providerName));
    const std::optional<ExternalProvider> provider = co_await std::move(asking);
    // Must come before cells_ is used: the core's answer can arrive after the manager has been
    // destroyed.
    if (!self)
        co_return;
    cells_.notifier(providersProvider()).setProvider(provider);
    debouncer().call(
        FunctionTag::loadedProvider,
        [self] {
            if (self)
                self->guarded("loadedProvider",
                              [&] { self->cells_.notifier(proxiesActionProvider()).updateGroupsDebounce(); });
        },
        burstQuiet);
}

void CoreManager::onCrash(const QString& message) { runDetached(crash(message), u"onCrash"_s); }

// Order matters: the state is marked disconnected first, then the stop is awaited, then the
// message is shown, and the core is shut down last. The message is a parameter by value because it
// is still needed after the first wait.
QCoro::Task<void> CoreManager::crash(QString message)
{
    // Checked before any wait: a second crash event that arrives meanwhile
    // finds the core disconnected and does nothing.
    if (cells_.read(coreStatusProvider()) != CoreStatus::connected)
        co_return;
    QPointer<CoreManager> self(this);
    cells_.set(coreStatusProvider(), CoreStatus::disconnected);
    // The core that took the chain is gone: nothing is in effect, also
    // before the stop below has had its turn.
    cells_.set(tovraChainInCoreProvider(), std::nullopt);
    auto stopping = cells_.notifier(setupActionProvider()).updateStatus(false);
    co_await std::move(stopping);
    if (!self)
        co_return;
    const QString text = friendlyCoreCrashMessage(message);
    // An empty Foreground function counts as not in the foreground, so no message is shown; the
    // shutdown below happens either way.
    if (foreground_ && foreground_())
        globalState().showNotifier(text, platform::MessageKind::failure);
    auto shutdown = core().shutdown(false);
    co_await std::move(shutdown);
}

} // namespace tovra
