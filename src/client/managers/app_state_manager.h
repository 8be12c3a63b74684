#pragma once
// The client's life cycle for the run. Becoming active again: the permission
// check, drawing resumed, and after the next frame an IP check when none is
// held. A hover over the window draws again; a change of the platform's
// colours records its brightness. It follows three derived cells:
// the IP check's trigger (checks once the client is initialised and the
// network-detection card shows), the groups' sort (a debounced refresh), and
// suspension (with the proxy running, 600 ms after the last change the
// core's listener stops or starts again and the IP check counter goes up).
//
// The settings themselves are saved by the state container's own listener
// (600 ms after the last change; the exit path flushes a pending save).
//
// The manager chain the application view wraps around its navigator, from
// the outside in, each made once and kept for the run:
//   1 AppEnvManager          (nothing on this platform)
//   2 StatusManager          messages and the toast layer over everything
//   3 ThemeManager           text scale, theme build, view size
//   4 WindowManager          window events, geometry, autostart setting
//   5 TrayManager            tray menu and icon events
//   6 HotKeyManager          system-wide hot keys
//   7 ProxyManager           the system proxy
//   8 AppStateManager        this one
//   9 CoreManager            core events
//  10 ConnectivityManager    connectivity and the Wi-Fi name
//  11 WindowHeaderContainer  the page with the title bar over it
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <functional>

namespace tovra {

class StateContainer;
namespace platform {
class FrameHook;
class Render;
} // namespace platform

class AppStateManager final : public QObject {
    Q_OBJECT
public:
    // Everything passed must outlive the manager. `window`, when given, is
    // watched for hovers and for changes of the platform's colours;
    // `checkPermissions` runs on each return to the foreground.
    AppStateManager(StateContainer& cells, platform::Render& render, platform::FrameHook& frames,
                    std::function<void()> checkPermissions, QWindow* window = nullptr, QObject* parent = nullptr);

    // The application's state changed (Qt's application state).
    void onApplicationStateChanged(Qt::ApplicationState state);
    void onHover();
    // The platform's brightness may have changed: recorded after the next
    // frame.
    void onBrightnessChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The core's listener follows suspension; then a new IP check.
    QCoro::Task<void> followSuspension(bool suspended);

    StateContainer& cells_;
    platform::Render& render_;
    platform::FrameHook& frames_;
    std::function<void()> checkPermissions_;
    QPointer<QWindow> window_;
};

} // namespace tovra
