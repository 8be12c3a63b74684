/*
 * Connects the main window's signals to the client's actions, its drawing and its stored geometry.
 * The constructor makes all connections, and the handlers hold no state of their own: they pass
 * each event on to an action, the renderer or the window settings. Work that takes time is started
 * detached, so the signal returns without waiting for it.
 */
#include "managers/window_manager.h"

#include "actions/detached_task.h"
#include "actions/setup_action.h"
#include "actions/store_action.h"
#include "actions/system_action.h"
#include "common/debouncer.h"
#include "common/print.h"
#include "platform/main_window/quick_main_window.h"
#include "platform/main_window/render.h"
#include "providers/settings_cells.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace tovra {

WindowManager::WindowManager(StateContainer& cells, platform::QuickMainWindow& window, platform::Render& render,
                             platform::WindowExtManager* ext, ApplyAutoLaunch applyAutoLaunch, QObject* parent)
    : QObject(parent), cells_(cells), render_(render), ext_(ext), applyAutoLaunch_(std::move(applyAutoLaunch))
{
    cells_.listen(appSettingProvider(), this, [this](const AppSettingProps& previous, const AppSettingProps& next) {
        // Changes of other application settings end here.
        if (previous.autoLaunch == next.autoLaunch || !applyAutoLaunch_)
            return;
        // The delayed call can come after the manager is gone; the guarded pointer then turns it
        // into nothing.
        QPointer<WindowManager> self(this);
        const bool enabled = next.autoLaunch;
        // Calls share one tag, so switching on and off again quickly applies just the last value.
        debouncer().call(FunctionTag::autoLaunch, [self, enabled] {
            if (self)
                self->applyAutoLaunch_(enabled);
        });
    });
    if (ext_)
        ext_->addListener(this);
    connect(&window, &platform::QuickMainWindow::closeRequested, this, &WindowManager::onClose);
    connect(&window, &platform::QuickMainWindow::focused, this, [this] {
        commonPrint().log(u"focus"_s);
        render_.resume();
    });
    connect(&window, &platform::QuickMainWindow::restored, this, [this] {
        commonPrint().log(u"restore"_s);
        render_.resume();
    });
    connect(&window, &platform::QuickMainWindow::minimized, this, &WindowManager::onMinimize);
    if (QQuickWindow* quick = window.window()) {
        const auto follow = [this](QWindow::Visibility visibility) {
            cells_.notifier(setupActionProvider())
                .setShown(visibility != QWindow::Hidden && visibility != QWindow::Minimized);
        };
        connect(quick, &QWindow::visibilityChanged, this, follow);
        // The signal reports only later changes, so the present visibility is passed on once by
        // hand.
        follow(quick->visibility());
    }
    connect(&window, &platform::QuickMainWindow::moved, this, &WindowManager::onMoved);
    connect(&window, &platform::QuickMainWindow::resized, this, &WindowManager::onResized);
}

WindowManager::~WindowManager()
{
    // The extension manager was given a plain pointer to this object, which must not stay behind.
    if (ext_)
        ext_->removeListener(this);
}

void WindowManager::onClose()
{
    runDetached(cells_.notifier(systemActionProvider()).handleBackOrExit(), u"window close"_s);
}

void WindowManager::onShouldTerminate()
{
    // Goes straight to the exit, unlike a window close, which may only hide the window.
    runDetached(cells_.notifier(systemActionProvider()).handleExit(), u"should terminate"_s);
}

void WindowManager::onMinimize()
{
    // Asks for a delayed save, so minimising does not wait for the write.
    cells_.notifier(storeActionProvider()).savePreferencesDebounce();
    commonPrint().log(u"minimize"_s);
    render_.pause();
}

void WindowManager::onMoved(QPoint topLeft)
{
    // The change starts from the current settings, so the size stays as it was. A corner at (40,
    // 25) gives left 40 and top 25.
    cells_.update(windowSettingProvider(), [topLeft](WindowProps props) {
        props.top = topLeft.y();
        props.left = topLeft.x();
        return props;
    });
}

void WindowManager::onResized(QSize size)
{
    // The counterpart for the size: the stored position is carried over unchanged.
    cells_.update(windowSettingProvider(), [size](WindowProps props) {
        props.width = size.width();
        props.height = size.height();
        return props;
    });
}

} // namespace tovra
