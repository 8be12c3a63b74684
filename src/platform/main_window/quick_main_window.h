#pragma once
// The main window over its Qt Quick window: frameless, placed from the saved
// geometry, and closed only by the exit path. While close prevention is on, a
// close request (the system's close button, the window manager) is refused
// and reported as closeRequested; the owner of the window's events
// (WindowManager) decides what closing means. The other window events it
// reports: focus, minimise, restore (from minimised), move and resize.
// Hidden to the tray it also leaves the taskbar; shown, it is back on it.
#include "platform/desktop/window.h"
#include "platform/main_window/render.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <functional>

namespace tovra::platform {

class QuickMainWindow final : public QObject, public Window {
    Q_OBJECT
public:
    // Where the pointer is, in global coordinates.
    using PointerPosition = std::function<QPoint()>;

    // `window` and `render` must outlive this object. Registers itself in
    // desktopObjects() while it lives.
    QuickMainWindow(QQuickWindow* window, Render& render, PointerPosition pointer = {}, QObject* parent = nullptr);
    ~QuickMainWindow() override;

    QCoro::Task<void> init(WindowPlacement saved) override;
    QCoro::Task<void> show() override;
    QCoro::Task<void> hide() override;
    QCoro::Task<void> close() override;
    QCoro::Task<std::optional<bool>> isVisible() override;

    QQuickWindow* window() const { return window_; }
    bool preventsClose() const { return preventClose_; }
    bool onTaskbar() const;

Q_SIGNALS:
    void closeRequested();
    void focused();
    void minimized();
    void restored();
    void moved(QPoint topLeft);
    void resized(QSize size);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place(const WindowPlacement& saved);
    void setOnTaskbar(bool on);

    QPointer<QQuickWindow> window_;
    Render& render_;
    PointerPosition pointer_;
    bool preventClose_ = false;
    bool placed_ = false;
    QPoint lastPosition_;
    QSize lastSize_;
    Qt::WindowStates lastState_ = Qt::WindowNoState;
};

} // namespace tovra::platform
