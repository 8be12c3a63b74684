/*
 * Turns application state changes, window events and three derived cells into calls on the
 * renderer and the action notifiers. Work that has to wait goes through the frame hook, the
 * debouncer or a coroutine, and each of these holds a QPointer to the manager and checks it before
 * touching a member. The cell listeners compare the old and new value first, so a repeated value
 * starts nothing.
 */
#include "managers/app_state_manager.h"

#include "actions/detached_task.h"
#include "actions/proxies_action.h"
#include "actions/setup_action.h"
#include "actions/theme_action.h"
#include "common/debouncer.h"
#include "common/print.h"
#include "core/core_controller.h"
#include "platform/desktop/frame_hook.h"
#include "platform/main_window/render.h"
#include "providers/app_state_cells.h"
#include "providers/derived_cells.h"
#include "providers/network_detection.h"
#include "providers/service_cells.h"

#include <QEvent>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {
QString stateName(Qt::ApplicationState state)
{
    // The return after the switch serves a value outside the four listed states.
    switch (state) {
    case Qt::ApplicationActive:
        return u"resumed"_s;
    case Qt::ApplicationInactive:
        return u"inactive"_s;
    case Qt::ApplicationHidden:
        return u"hidden"_s;
    case Qt::ApplicationSuspended:
        return u"paused"_s;
    }
    return u"detached"_s;
}
} // namespace

QCoro::Task<void> AppStateManager::followSuspension(bool suspended)
{
    // Taken before the wait, since this coroutine can resume after the manager has been destroyed.
    QPointer<AppStateManager> self(this);
    CoreController* core = cells_.read(coreControllerProvider());
    if (core) {
        auto changed = suspended ? core->stopListener() : core->startListener();
        co_await changed;
        // The manager, and the cells with it, may have gone meanwhile.
        if (!self)
            co_return;
    }
    // Reached without a core too: only the listener step is skipped then, and the counter still
    // goes up.
    cells_.notifier(checkIpNumProvider()).add();
}

AppStateManager::AppStateManager(StateContainer& cells, platform::Render& render, platform::FrameHook& frames,
                                 std::function<void()> checkPermissions, QWindow* window, QObject* parent)
    : QObject(parent), cells_(cells), render_(render), frames_(frames), checkPermissions_(std::move(checkPermissions)),
      window_(window)
{
    // The cast gives null without a GUI application; state changes then come only from direct
    // calls to onApplicationStateChanged.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &AppStateManager::onApplicationStateChanged);
    if (window_)
        window_->installEventFilter(this);

    cells_.listen(checkIpProvider(), this, [this](const auto& previous, const auto& next) {
        if (previous == next || !next.a || !next.c)
            return;
        cells_.notifier(networkDetectionProvider()).startCheck();
    });
    cells_.listen(needUpdateGroupsProvider(), this, [this](const auto& previous, const auto& next) {
        if (previous != next)
            cells_.notifier(proxiesActionProvider()).updateGroupsDebounce();
    });
    cells_.listen(suspendProvider(), this, [this](bool previous, bool suspended) {
        // Whether the proxy runs is read when the change arrives, not when the debounced job
        // starts.
        if (previous == suspended || !cells_.read(isStartProvider()))
            return;
        QPointer<AppStateManager> self(this);
        // The job carries the value of its own change, so after a quick on and off the last change
        // decides whether the listener stops or starts.
        debouncer().call(FunctionTag::suspend, [self, suspended] {
            if (self)
                runDetached(self->followSuspension(suspended), u"suspend"_s);
        });
    });
}

void AppStateManager::onApplicationStateChanged(Qt::ApplicationState state)
{
    commonPrint().log(stateName(state));
    // The other states are only logged; everything below belongs to the return to the foreground.
    if (state != Qt::ApplicationActive)
        return;
    if (checkPermissions_)
        checkPermissions_();
    render_.resume();
    QPointer<AppStateManager> self(this);
    // The callback may come after the manager is gone, hence the weak pointer instead of a bare
    // this.
    frames_.afterNextFrame([self] {
        if (self)
            self->cells_.notifier(setupActionProvider()).tryCheckIp();
    });
}

void AppStateManager::onHover() { render_.resume(); }

void AppStateManager::onBrightnessChanged() { cells_.notifier(themeActionProvider()).updateBrightness(); }

bool AppStateManager::eventFilter(QObject* watched, QEvent* event)
{
    // window_ is a QPointer and turns null once the window is destroyed, so no stale address is
    // compared.
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
        case QEvent::MouseMove:
            onHover();
            break;
        case QEvent::ApplicationPaletteChange:
            // The platform's colours changed, and with them its brightness.
            onBrightnessChanged();
            break;
        default:
            break;
        }
    }
    // Events are observed, not consumed: the base filter returns false and the window still
    // handles them.
    return QObject::eventFilter(watched, event);
}

} // namespace tovra
