#pragma once
// What the main window's events mean to the client, for the run: a refused
// close hides to the tray or exits (SystemAction.handleBackOrExit), the
// system's request to end runs the exit path, focus and restore draw again,
// a minimise saves the settings and pauses drawing; hidden or minimised, the
// run's figures rest (SetupAction.setShown); a move keeps only the
// new top/left in the window settings, a resize only width/height. A change
// of the autostart setting is applied 600 ms after the last one.
#include "platform/channels/window_ext_manager.h"

#include <QObject>
#include <QPoint>
#include <QSize>

#include <functional>

namespace tovra {

class StateContainer;
namespace platform {
class QuickMainWindow;
class Render;
} // namespace platform

class WindowManager final : public QObject, public platform::WindowExtListener {
    Q_OBJECT
public:
    // Makes the platform follow the autostart setting.
    using ApplyAutoLaunch = std::function<void(bool enabled)>;

    // Everything passed must outlive the manager; `ext` may be null (no
    // window-extension channel).
    WindowManager(StateContainer& cells, platform::QuickMainWindow& window, platform::Render& render,
                  platform::WindowExtManager* ext, ApplyAutoLaunch applyAutoLaunch, QObject* parent = nullptr);
    ~WindowManager() override;

    void onShouldTerminate() override;

private:
    void onClose();
    void onMinimize();
    void onMoved(QPoint topLeft);
    void onResized(QSize size);

    StateContainer& cells_;
    platform::Render& render_;
    platform::WindowExtManager* ext_;
    ApplyAutoLaunch applyAutoLaunch_;
};

} // namespace tovra
