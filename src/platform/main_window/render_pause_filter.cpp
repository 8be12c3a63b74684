/*
 * Stops a window's drawing by swallowing its update requests while paused, and counts them until
 * the next resume.
 */
#include "platform/main_window/render_pause_filter.h"

#include <QEvent>

namespace tovra::platform {

RenderPauseFilter::RenderPauseFilter(QWindow* window, QObject* parent) : QObject(parent), window_(window)
{
    if (window_)
        window_->installEventFilter(this);
}

RenderPauseFilter::~RenderPauseFilter()
{
    if (window_)
        window_->removeEventFilter(this);
}

void RenderPauseFilter::pause() { paused_ = true; }

void RenderPauseFilter::resume()
{
    if (!paused_)
        return;
    paused_ = false;
    held_ = 0;
    // The swallowed requests are gone, so without a new one a window with nothing moving could
    // keep its old picture.
    if (window_)
        window_->requestUpdate();
}

bool RenderPauseFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (paused_ && watched == window_ && event->type() == QEvent::UpdateRequest) {
        ++held_;
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tovra::platform
