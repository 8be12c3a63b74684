#pragma once
// Whether a window is exposed: shown and given a place on screen to draw
// into. A window mapped on another workspace, or wholly covered where the
// desktop has no compositor, is visible yet not exposed, and draws no frame
// until it is exposed again. QWindow tells that only in its expose events;
// this watches them for QML:
//
//   WindowExposure { id: exposure; window: root.Window.window }
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

namespace tovra {

class WindowExposure : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool exposed READ exposed NOTIFY exposedChanged)

public:
    explicit WindowExposure(QObject* parent = nullptr);

    QWindow* window() const { return window_; }
    void setWindow(QWindow* window);
    bool exposed() const { return exposed_; }

Q_SIGNALS:
    void windowChanged();
    void exposedChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setExposed(bool exposed);

    QPointer<QWindow> window_;
    bool exposed_ = false;
};

} // namespace tovra
