#pragma once
// What one press on the tab bar becomes. It is reported down at once; a
// drag once it moved sideways past the slop or was held for the long-press
// time (then its moves, and its end on release); otherwise, released near
// where it began, a tap (tap up, then the drag's cancel). A lost grab
// cancels. One press at a time.
#include <QPointF>
#include <QTimer>

#include <functional>

namespace tovra {

class PressGesture {
public:
    struct Handlers {
        std::function<void(QPointF)> down;
        std::function<void(QPointF)> update;
        std::function<void()> end;
        std::function<void()> cancel;
        std::function<void(QPointF)> tapUp;
    };

    explicit PressGesture(Handlers handlers);

    bool tracking() const { return tracking_; }
    // False when a press is tracked already. A touch needs a longer way
    // than a mouse before it drags.
    bool press(QPointF position, bool touch);
    void move(QPointF position);
    void release(QPointF position);
    void lose();

private:
    Handlers handlers_;
    bool tracking_ = false;
    bool dragging_ = false;
    QPointF down_;
    double slop_ = 1;
    QTimer longPress_;
};

} // namespace tovra
