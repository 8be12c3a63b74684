/*
 * Passes title bar requests on to the window and mirrors its maximized state into maximized_ for
 * QML. refresh() is the one place that updates the mirror, and it signals only a real change.
 * Closing and the corner change run as detached tasks, so neither holds up the caller.
 */
#include "window_header_controls.h"

#include "actions/detached_task.h"
#include "actions/system_action.h"
#include "platform/channels/window_ext_manager.h"

using namespace Qt::StringLiterals;

namespace tovra {

WindowHeaderControls::WindowHeaderControls(StateContainer& cells, QWindow* window, platform::WindowExtManager* ext,
                                           QObject* parent)
    : QObject(parent), cells_(cells), window_(window), ext_(ext)
{
    // Catches state changes that do not come from these controls, such as the desktop maximizing
    // the window.
    if (window_)
        connect(window_, &QWindow::windowStateChanged, this, &WindowHeaderControls::refresh);
    refresh();
}

void WindowHeaderControls::refresh()
{
    const bool now = window_ && (window_->windowStates() & Qt::WindowMaximized);
    if (now == maximized_)
        return;
    maximized_ = now;
    Q_EMIT maximizedChanged();
}

void WindowHeaderControls::minimize()
{
    if (window_)
        window_->showMinimized();
}

void WindowHeaderControls::toggleMaximized()
{
    if (!window_)
        return;
    // Read before the window changes, as the corner request below still needs the old state.
    const bool wasMaximized = window_->windowStates() & Qt::WindowMaximized;
    if (wasMaximized)
        window_->showNormal();
    else
        window_->showMaximized();
    // Not awaited: the corner is cosmetic, and a failure is logged there.
    if (ext_)
        runDetached(ext_->setWindowCornerPreference(wasMaximized), u"window corner"_s);
    // Does nothing if windowStateChanged has already brought the mirror up to date.
    refresh();
}

void WindowHeaderControls::startMove()
{
    if (window_)
        window_->startSystemMove();
}

void WindowHeaderControls::close()
{
    runDetached(cells_.notifier(systemActionProvider()).handleBackOrExit(), u"window close"_s);
}

} // namespace tovra
