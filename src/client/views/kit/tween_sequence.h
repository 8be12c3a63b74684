#pragma once
// A sequence of tweens run one after another over an animation: each item
// takes a share of the animation in proportion to its weight. flipped() is
// the same tweens in the same order with the weights reversed (item i takes
// the weight of item n-1-i), which plays a fade timed for opening backwards
// in time for closing.
#include <QColor>
#include <QList>

#include <memory>

namespace tovra {

inline double lerpValue(double a, double b, double t) { return a + (b - a) * t; }
// Each channel of the ARGB value on its own, as colours are blended elsewhere
// in the client.
inline QColor lerpValue(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(lerpValue(a.redF(), b.redF(), t)), float(lerpValue(a.greenF(), b.greenF(), t)),
                            float(lerpValue(a.blueF(), b.blueF(), t)), float(lerpValue(a.alphaF(), b.alphaF(), t)));
}

template <class T>
class FlippableTweenSequence {
public:
    struct Item {
        T begin;
        T end;
        double weight;
    };

    explicit FlippableTweenSequence(QList<Item> items) : items_(std::move(items)) {}

    // The value at t (0 to 1; outside that range the ends).
    T at(double t) const
    {
        double total = 0;
        for (const Item& item : items_)
            total += item.weight;
        if (items_.isEmpty())
            return T{};
        if (!(t > 0))
            return items_.first().begin;
        if (t >= 1 || total <= 0)
            return items_.last().end;
        double start = 0;
        for (qsizetype i = 0; i < items_.size(); ++i) {
            const double end = start + items_[i].weight / total;
            if (t < end || i == items_.size() - 1) {
                const double local = end > start ? (t - start) / (end - start) : 1;
                return lerpValue(items_[i].begin, items_[i].end, std::min(1.0, local));
            }
            start = end;
        }
        return items_.last().end;
    }

    // Built on first use and kept.
    const FlippableTweenSequence& flipped() const
    {
        if (!flipped_) {
            QList<Item> items = items_;
            for (qsizetype i = 0; i < items.size(); ++i)
                items[i].weight = items_[items_.size() - 1 - i].weight;
            flipped_ = std::make_shared<FlippableTweenSequence>(std::move(items));
        }
        return *flipped_;
    }

    const QList<Item>& items() const { return items_; }

private:
    QList<Item> items_;
    mutable std::shared_ptr<FlippableTweenSequence> flipped_;
};

} // namespace tovra
