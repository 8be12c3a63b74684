#pragma once
// The process-wide desktop objects: the tray, the main window and the system
// proxy. Each may be absent (null), and every step that needs an absent one
// is skipped. Their owners register them while they exist and unregister
// them before they go; a test hands a container its own instance.

namespace tovra::platform {

class Proxy;
class Tray;
class Window;

class DesktopObjects {
public:
    Tray* tray() const { return tray_; }
    Window* window() const { return window_; }
    Proxy* proxy() const { return proxy_; }

    void setTray(Tray* tray) { tray_ = tray; }
    void setWindow(Window* window) { window_ = window; }
    void setProxy(Proxy* proxy) { proxy_ = proxy; }

private:
    Tray* tray_ = nullptr;
    Window* window_ = nullptr;
    Proxy* proxy_ = nullptr;
};

// The instance of the process, made on first use.
DesktopObjects& desktopObjects();

} // namespace tovra::platform
