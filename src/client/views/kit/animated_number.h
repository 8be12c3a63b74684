#pragma once
// A number that moves to each new target over a set time along a curve,
// starting from wherever it is, and calls back on every step. The kit's
// controls keep their implicit animations (opacity, weight, scale) in these.
#include <QEasingCurve>
#include <QVariantAnimation>

#include <functional>

namespace tovra {

class AnimatedNumber {
public:
    AnimatedNumber(double initial, std::function<void()> onStep);

    double value() const { return value_; }
    double target() const { return target_; }
    bool running() const { return animation_.state() == QAbstractAnimation::Running; }
    // Moves toward `target`; a target it already heads for changes nothing.
    void animateTo(double target, int ms, const QEasingCurve& curve);
    // Moves from `from` toward `target`, even when it already heads there.
    void restart(double from, double target, int ms, const QEasingCurve& curve);

private:
    double value_;
    double target_;
    QVariantAnimation animation_;
    std::function<void()> onStep_;
};

} // namespace tovra
