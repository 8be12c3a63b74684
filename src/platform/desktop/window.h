#pragma once
// The client's one main window as the life cycle uses it: set up, shown,
// hidden to the tray, closed. The window registers itself in desktopObjects()
// while it exists.

#include <QCoro/QCoroTask>

#include <optional>

namespace tovra::platform {

// The saved size and position the window starts with.
struct WindowPlacement {
    double width = 0;
    double height = 0;
    std::optional<double> top;
    std::optional<double> left;
};

class Window {
public:
    virtual ~Window() = default;
    // Sets the window up from the saved placement (at least 760 by 620) and
    // shows it once it is ready, with close prevention on.
    virtual QCoro::Task<void> init(WindowPlacement saved) = 0;
    // Resumes rendering, shows and focuses the window, back on the taskbar.
    virtual QCoro::Task<void> show() = 0;
    // Pauses rendering, hides the window and takes it off the taskbar.
    virtual QCoro::Task<void> hide() = 0;
    virtual QCoro::Task<void> close() = 0;
    // Whether the window is visible; none when the platform gives no answer.
    virtual QCoro::Task<std::optional<bool>> isVisible() = 0;
};

} // namespace tovra::platform
