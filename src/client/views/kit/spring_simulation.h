#pragma once
// A damped spring moving a value from a start to an end, and the curves the
// kit's controls animate with: the spring every thumb and label movement of
// the segmented tab bar rides on, and the CSS "ease" timing function.
#include <QEasingCurve>

namespace tovra {

struct SpringDescription {
    double mass = 1;
    double stiffness = 100;
    double damping = 10;
};

class SpringSimulation {
public:
    // Tolerances below which the spring counts as settled: distance to the
    // end and speed (per second).
    static constexpr double kDistanceTolerance = 1e-3;
    static constexpr double kVelocityTolerance = 1e-3;

    SpringSimulation(SpringDescription spring, double start, double end, double velocity);

    // Position and velocity t seconds after the start.
    double x(double t) const;
    double dx(double t) const;
    bool isDone(double t) const;
    // The first whole millisecond at which the spring has settled.
    int settleMilliseconds() const;
    double end() const { return end_; }

private:
    enum class Kind { critical, overdamped, underdamped };
    Kind kind_;
    double end_;
    double r1_ = 0, r2_ = 0, c1_ = 0, c2_ = 0; // critical and overdamped
    double w_ = 0, r_ = 0;                     // underdamped: frequency and decay
};

// The spring of every thumb and label movement: mass 1, stiffness 503.551,
// damping 44.8799, from 0 to 1 with no start velocity.
SpringSimulation thumbSpringSimulation();
// How long that spring runs, and it as an easing curve over that time (the
// curve ends on exactly 1).
int thumbSpringMilliseconds();
QEasingCurve thumbSpringCurve();
// cubic-bezier(0.25, 0.1, 0.25, 1).
QEasingCurve cssEaseCurve();

} // namespace tovra
