#include "views/window_exposure.h"

#include <QEvent>
#include <QPlatformSurfaceEvent>

namespace tovra {

WindowExposure::WindowExposure(QObject* parent) : QObject(parent) {}

void WindowExposure::setWindow(QWindow* window)
{
    if (window == window_)
        return;
    if (window_) {
        window_->removeEventFilter(this);
        disconnect(window_, nullptr, this, nullptr);
    }
    window_ = window;
    if (window_) {
        window_->installEventFilter(this);
        // Gone with the window: the exposure goes with it.
        connect(window_, &QObject::destroyed, this, [this] { setExposed(false); });
    }
    Q_EMIT windowChanged();
    setExposed(window_ && window_->isExposed());
}

bool WindowExposure::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Expose:
            // The window's own state is set before its expose event comes.
            setExposed(window_->isExposed());
            break;
        case QEvent::PlatformSurface:
            // A window whose surface goes is no longer exposed, without an
            // expose event to say so.
            if (static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType()
                == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
                setExposed(false);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowExposure::setExposed(bool exposed)
{
    if (exposed == exposed_)
        return;
    exposed_ = exposed;
    Q_EMIT exposedChanged();
}

} // namespace tovra
