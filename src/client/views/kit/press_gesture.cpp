/*
 * Turns one pointer press into calls on the handlers: down at once, then either drag updates and
 * an end, or a cancel that a tap may precede. Sideways movement or the long-press timer switches
 * the press to dragging, and that state decides what the release reports.
 */
#include "views/kit/press_gesture.h"

#include "views/kit/segmented_control_layout.h"

#include <cmath>

namespace tovra {

namespace {

constexpr double kMouseSlop = 1;
// Also how far a tap may wander.
constexpr double kTouchSlop = 18;

} // namespace

PressGesture::PressGesture(Handlers handlers) : handlers_(std::move(handlers))
{
    longPress_.setSingleShot(true);
    longPress_.setInterval(segmented::kLongPressMs);
    QObject::connect(&longPress_, &QTimer::timeout, &longPress_, [this] {
        // Holding only arms the drag and calls no handler; the next move is reported however short
        // it is.
        if (tracking_)
            dragging_ = true;
    });
}

bool PressGesture::press(QPointF position, bool touch)
{
    if (tracking_)
        return false;
    tracking_ = true;
    dragging_ = false;
    down_ = position;
    slop_ = touch ? kTouchSlop : kMouseSlop;
    longPress_.start();
    handlers_.down(position);
    return true;
}

void PressGesture::move(QPointF position)
{
    if (!tracking_)
        return;
    // Only horizontal distance starts a drag.
    if (!dragging_ && std::abs(position.x() - down_.x()) > slop_) {
        dragging_ = true;
        longPress_.stop();
    }
    if (dragging_)
        handlers_.update(position);
}

void PressGesture::release(QPointF position)
{
    if (!tracking_)
        return;
    // Cleared before the handlers run, so they already see the press as over.
    tracking_ = false;
    longPress_.stop();
    if (dragging_) {
        handlers_.end();
        return;
    }
    const QPointF moved = position - down_;
    // The tap limit is the touch slop for a mouse too: a mouse press that slips 10 pixels straight
    // down still taps.
    if (std::hypot(moved.x(), moved.y()) <= kTouchSlop)
        handlers_.tapUp(position);
    handlers_.cancel();
}

void PressGesture::lose()
{
    if (!tracking_)
        return;
    tracking_ = false;
    longPress_.stop();
    handlers_.cancel();
}

} // namespace tovra
