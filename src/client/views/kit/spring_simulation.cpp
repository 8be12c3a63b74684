/*
 * Solves the damped spring equation in closed form. The constructor picks one of three solutions
 * by the sign of the discriminant and fixes its constants from the start offset and velocity;
 * position and speed are then plain functions of time. The settling time comes from sampling both,
 * and the easing curve stretches progress 0 to 1 over that time.
 */
#include "views/kit/spring_simulation.h"

#include <QPointF>

#include <cmath>

namespace tovra {

SpringSimulation::SpringSimulation(SpringDescription spring, double start, double end, double velocity) : end_(end)
{
    const double distance = start - end;
    const double cmk = spring.damping * spring.damping - 4 * spring.mass * spring.stiffness;
    // The thumb spring lands just past this case: 44.8799² - 4 * 503.551 is about 0.0014, so it
    // runs as overdamped with two nearly equal rates, about -22.46 and -22.42.
    if (cmk == 0) {
        kind_ = Kind::critical;
        r1_ = -spring.damping / (2 * spring.mass);
        c1_ = distance;
        c2_ = velocity - r1_ * distance;
    } else if (cmk > 0) {
        kind_ = Kind::overdamped;
        r1_ = (-spring.damping - std::sqrt(cmk)) / (2 * spring.mass);
        r2_ = (-spring.damping + std::sqrt(cmk)) / (2 * spring.mass);
        // Solves c1 + c2 = distance and r1 * c1 + r2 * c2 = velocity, the conditions at t = 0.
        c2_ = (velocity - r1_ * distance) / (r2_ - r1_);
        c1_ = distance - c2_;
    } else {
        kind_ = Kind::underdamped;
        w_ = std::sqrt(4 * spring.mass * spring.stiffness - spring.damping * spring.damping) / (2 * spring.mass);
        r_ = -spring.damping / (2 * spring.mass);
        c1_ = distance;
        c2_ = (velocity - r_ * distance) / w_;
    }
}

double SpringSimulation::x(double t) const
{
    switch (kind_) {
    case Kind::critical:
        return end_ + (c1_ + c2_ * t) * std::exp(r1_ * t);
    case Kind::overdamped:
        return end_ + c1_ * std::exp(r1_ * t) + c2_ * std::exp(r2_ * t);
    case Kind::underdamped:
        break;
    }
    return end_ + std::exp(r_ * t) * (c1_ * std::cos(w_ * t) + c2_ * std::sin(w_ * t));
}

double SpringSimulation::dx(double t) const
{
    switch (kind_) {
    case Kind::critical: {
        const double power = std::exp(r1_ * t);
        return r1_ * (c1_ + c2_ * t) * power + c2_ * power;
    }
    case Kind::overdamped:
        return c1_ * r1_ * std::exp(r1_ * t) + c2_ * r2_ * std::exp(r2_ * t);
    case Kind::underdamped:
        break;
    }
    const double power = std::exp(r_ * t);
    const double cosine = std::cos(w_ * t);
    const double sine = std::sin(w_ * t);
    return power * (c2_ * w_ * cosine - c1_ * w_ * sine) + r_ * power * (c2_ * sine + c1_ * cosine);
}

bool SpringSimulation::isDone(double t) const
{
    // Both tests are needed: an oscillating spring passes through its end at speed, and one at a
    // turning point is slow but away from it.
    return std::abs(x(t) - end_) < kDistanceTolerance && std::abs(dx(t)) < kVelocityTolerance;
}

int SpringSimulation::settleMilliseconds() const
{
    // Any spring with positive damping settles; the cap keeps a spring
    // without damping from looping for ever.
    constexpr int kLongest = 60'000;
    for (int ms = 0; ms < kLongest; ++ms) {
        if (isDone(ms / 1000.0))
            return ms;
    }
    return kLongest;
}

SpringSimulation thumbSpringSimulation() { return SpringSimulation(SpringDescription{1, 503.551, 44.8799}, 0, 1, 0); }

int thumbSpringMilliseconds()
{
    static const int ms = thumbSpringSimulation().settleMilliseconds();
    return ms;
}

namespace {

double thumbSpringAt(qreal progress)
{
    // At its settling time the spring is only within tolerance of 1, so the last value is set
    // exactly.
    if (progress >= 1)
        return 1;
    static const SpringSimulation spring = thumbSpringSimulation();
    return spring.x(progress * thumbSpringMilliseconds() / 1000.0);
}

} // namespace

QEasingCurve thumbSpringCurve()
{
    QEasingCurve curve;
    // A custom easing takes a plain function pointer, which carries no state; hence the function's
    // static spring.
    curve.setCustomType(&thumbSpringAt);
    return curve;
}

QEasingCurve cssEaseCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1), QPointF(1, 1));
    return curve;
}

} // namespace tovra
