#pragma once
// What the title bar does with the main window: minimise, maximise or
// restore (asking for square corners when maximised, round ones otherwise),
// drag the window, and close through the close path (hide to the tray or
// exit, by the settings). Made by the application view in C++.
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

namespace tovra {

class StateContainer;
namespace platform {
class WindowExtManager;
}

class WindowHeaderControls final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application view in C++")
    Q_PROPERTY(bool maximized READ maximized NOTIFY maximizedChanged)
public:
    // `cells` must outlive the controls; `ext` may be null.
    WindowHeaderControls(StateContainer& cells, QWindow* window, platform::WindowExtManager* ext,
                         QObject* parent = nullptr);

    bool maximized() const { return maximized_; }

    Q_INVOKABLE void minimize();
    // Restores a maximised window (round corners), else maximises it
    // (square corners).
    Q_INVOKABLE void toggleMaximized();
    Q_INVOKABLE void startMove();
    Q_INVOKABLE void close();

Q_SIGNALS:
    void maximizedChanged();

private:
    void refresh();

    StateContainer& cells_;
    QPointer<QWindow> window_;
    platform::WindowExtManager* ext_;
    bool maximized_ = false;
};

} // namespace tovra
