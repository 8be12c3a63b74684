/*
 * Keeps one linear value between 0 and 1 and works out the rectangle, the colour and the opacities
 * from it whenever they are read. forward and reverse both go through runTo, which sets the moving
 * status and starts the animation; its finished signal then sets the resting status. The last two
 * statuses decide whether the curves are read as they are or flipped, so a change of status alters
 * the drawn result as much as a change of value does.
 */
#include "container_transition.h"

#include <algorithm>
#include <cmath>

namespace tovra {

namespace {

QEasingCurve bezier(QPointF c1, QPointF c2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(c1, c2, QPointF(1, 1));
    return curve;
}

const QEasingCurve& standardCurve()
{
    static const QEasingCurve curve = bezier(QPointF(0.4, 0), QPointF(0.2, 1));
    return curve;
}

// NaN and both infinities give 0, so positive infinity does not end up at 1.
double clamp01(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

QRectF lerpRect(const QRectF& a, const QRectF& b, double t)
{
    return QRectF(lerpValue(a.x(), b.x(), t), lerpValue(a.y(), b.y(), t), lerpValue(a.width(), b.width(), t),
                  lerpValue(a.height(), b.height(), t));
}

} // namespace

double standardEasing(double t) { return standardCurve().valueForProgress(clamp01(t)); }
// The standard curve turned about its centre: at 0.5 the standard one gives about 0.78 and this
// one about 0.22.
double flippedStandardEasing(double t) { return 1 - standardEasing(1 - clamp01(t)); }

// The weights are shares of the run: the page's opacity is 0 up to 0.2, climbs to 1 by 0.4 and
// stays there. With the weights reversed for closing, it falls from 1 at 0.8 to 0 at 0.6.
OpenContainerTransition::OpenContainerTransition(QObject* parent)
    : QObject(parent), closedOpacity_({{1, 1, 1}}), openOpacity_({{0, 0, 0.2}, {0, 1, 0.2}, {1, 1, 0.6}})
{
    // Linear, because the getters apply the easing and the weights; a curve here would bend them a
    // second time.
    animation_.setEasingCurve(QEasingCurve::Linear);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // Written directly, since setValue would stop the animation that is reporting.
        value_ = v.toDouble();
        Q_EMIT valueChanged();
    });
    // Stopping an animation by hand does not emit finished, so a run cut short by runTo or
    // setValue sets no resting status.
    connect(&animation_, &QVariantAnimation::finished, this,
            [this] { setStatus(value_ >= 1 ? Status::completed : Status::dismissed); });
}

void OpenContainerTransition::setDuration(int ms)
{
    ms = std::max(0, ms);
    if (ms == duration_)
        return;
    duration_ = ms;
    Q_EMIT durationChanged();
}

template <class T>
void OpenContainerTransition::setInput(T& field, const T& value)
{
    if (value == field)
        return;
    field = value;
    // Both signals are needed: the inputs notify through the first, the rectangle and the colour
    // computed from them through the second.
    Q_EMIT geometryChanged();
    Q_EMIT valueChanged();
}

void OpenContainerTransition::setBeginRect(const QRectF& rect) { setInput(begin_, rect); }
void OpenContainerTransition::setEndRect(const QRectF& rect) { setInput(end_, rect); }
void OpenContainerTransition::setClosedColor(const QColor& colour) { setInput(closedColor_, colour); }
void OpenContainerTransition::setOpenColor(const QColor& colour) { setInput(openColor_, colour); }

void OpenContainerTransition::setValue(double value)
{
    // Comes before the comparison, so writing the present value still halts a run.
    animation_.stop();
    value = clamp01(value);
    if (value == value_)
        return;
    value_ = value;
    Q_EMIT valueChanged();
}

bool OpenContainerTransition::interrupted() const
{
    // Repeated statuses are never recorded, so two moving ones in a row are opposite directions.
    auto moving = [](Status s) { return s == Status::forward || s == Status::reverse; };
    return moving(last_) && moving(current_);
}

void OpenContainerTransition::forward() { runTo(1); }
void OpenContainerTransition::reverse() { runTo(0); }

void OpenContainerTransition::runTo(double target)
{
    animation_.stop();
    const double distance = std::abs(target - value_);
    if (distance == 0) {
        setStatus(target >= 1 ? Status::completed : Status::dismissed);
        return;
    }
    setStatus(target >= 1 ? Status::forward : Status::reverse);
    // The run covers only the remaining distance: with a duration of 300, reversing at 0.4 takes
    // 120 ms and going forward from there 180 ms. A duration of 0 becomes 1 ms.
    animation_.setStartValue(value_);
    animation_.setEndValue(target);
    animation_.setDuration(std::max(1, int(std::lround(duration_ * distance))));
    animation_.start();
}

void OpenContainerTransition::setStatus(Status status)
{
    // Every new status moves the current one to the last; a repeated one is
    // no news.
    if (anyStatus_ && status == current_)
        return;
    // Lets the first status through even if it equals the initial one, so reverse on a new object
    // still reports dismissed.
    anyStatus_ = true;
    last_ = current_;
    current_ = status;
    Q_EMIT statusChanged();
    // The curve in use may have changed with the status, which moves the derived properties even
    // at the same value.
    Q_EMIT valueChanged();
}

// Flipping after a turn-around would make the surface jump: at 0.5 from about 0.78 of the way to
// about 0.22.
bool OpenContainerTransition::useFlipped() const { return current_ == Status::reverse && !interrupted(); }

double OpenContainerTransition::curvedValue() const
{
    return useFlipped() ? flippedStandardEasing(value_) : standardEasing(value_);
}

QRectF OpenContainerTransition::rect() const { return lerpRect(begin_, end_, curvedValue()); }

// Built on each read, as either colour can be replaced; the opacity sequences are fixed and kept
// as members.
QColor OpenContainerTransition::color() const
{
    // Still for the first fifth of the opening, blended in the second, then
    // the open colour.
    FlippableTweenSequence<QColor> sequence(
        {{closedColor_, closedColor_, 0.2}, {closedColor_, openColor_, 0.2}, {openColor_, openColor_, 0.6}});
    return (useFlipped() ? sequence.flipped() : sequence).at(value_);
}

double OpenContainerTransition::closedOpacity() const
{
    return (useFlipped() ? closedOpacity_.flipped() : closedOpacity_).at(value_);
}

double OpenContainerTransition::openOpacity() const
{
    return (useFlipped() ? openOpacity_.flipped() : openOpacity_).at(value_);
}

} // namespace tovra
