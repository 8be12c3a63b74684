#include "views/kit/animated_number.h"

namespace tovra {

AnimatedNumber::AnimatedNumber(double initial, std::function<void()> onStep)
    : value_(initial), target_(initial), onStep_(std::move(onStep))
{
    QObject::connect(&animation_, &QVariantAnimation::valueChanged, &animation_, [this](const QVariant& value) {
        // Setting the ends of a stopped animation reports a value too; only
        // a running one moves the number.
        if (animation_.state() != QAbstractAnimation::Running)
            return;
        value_ = value.toDouble();
        if (onStep_)
            onStep_();
    });
    // The last step comes while the animation still runs; whoever asks
    // whether it runs hears once more when it has stopped.
    QObject::connect(&animation_, &QVariantAnimation::finished, &animation_, [this] {
        value_ = target_;
        if (onStep_)
            onStep_();
    });
}

void AnimatedNumber::animateTo(double target, int ms, const QEasingCurve& curve)
{
    if (target == target_)
        return;
    restart(value_, target, ms, curve);
}

void AnimatedNumber::restart(double from, double target, int ms, const QEasingCurve& curve)
{
    target_ = target;
    animation_.stop();
    value_ = from;
    if (ms <= 0 || from == target) {
        value_ = target;
        if (onStep_)
            onStep_();
        return;
    }
    animation_.setStartValue(from);
    animation_.setEndValue(target);
    animation_.setDuration(ms);
    animation_.setEasingCurve(curve);
    animation_.start();
    if (onStep_)
        onStep_();
}

} // namespace tovra
