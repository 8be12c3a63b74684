/*
 * Turns chart data into painter paths and arc angles, with no painting of its own. For a line
 * chart, lineChartShape() takes two series that are already normalised, blends them, has
 * linePath() smooth the result and closes the area under it. For a donut chart,
 * interpolateDonutData() blends two sets of segments and donutShape() shares the circle out among
 * them. Nothing is kept between calls, and input that cannot be drawn gives an empty shape, not an
 * error.
 */
#include "views/kit/chart_geometry.h"

#include <QHashFunctions>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tovra {

namespace {

// The smallest and largest finite value added so far. It starts inverted, so the first add() sets
// both ends, and a range that got no value fails the high > low test in scale() and gives 0.
struct Range {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();

    void add(double v)
    {
        if (!std::isfinite(v))
            return;
        low = std::min(low, v);
        high = std::max(high, v);
    }

    // (v - low) / (high - low), or 0 where that is not a finite number.
    double scale(double v) const
    {
        if (!std::isfinite(v) || !(high > low))
            return 0;
        double result = (v - low) / (high - low);
        // From -1.5e308 to 1.5e308 the distance overflows to infinity. Halving each term first
        // keeps it finite, and 0 still scales to 0.75e308 / 1.5e308 = 0.5.
        if (!std::isfinite(high - low)) // both ends finite, their distance not
            result = (v / 2 - low / 2) / (high / 2 - low / 2);
        return std::isfinite(result) ? result : 0;
    }
};

QPointF lerp(QPointF a, QPointF b, double t)
{
    return QPointF(a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t);
}

} // namespace

QList<QPointF> normalizeLinePoints(const QList<QPointF>& points)
{
    // Both ends of each axis must be known before the first point can be scaled, hence two passes
    // over the series.
    Range xs;
    Range ys;
    for (const QPointF& p : points) {
        xs.add(p.x());
        ys.add(p.y());
    }
    QList<QPointF> result;
    result.reserve(points.size());
    for (const QPointF& p : points)
        result.append(QPointF(xs.scale(p.x()), ys.scale(p.y())));
    return result;
}

QList<QPointF> interpolateLinePoints(const QList<QPointF>& oldPoints, const QList<QPointF>& points, double progress)
{
    QList<QPointF> result;
    result.reserve(points.size());
    for (qsizetype i = 0; i < points.size(); ++i)
        result.append(i < oldPoints.size() ? lerp(oldPoints[i], points[i], progress) : points[i]);
    return result;
}

QPainterPath linePath(const QList<QPointF>& points, QSizeF size)
{
    QPainterPath path;
    if (points.isEmpty())
        return path;
    const auto place = [&](QPointF p) { return QPointF(p.x() * size.width(), (1 - p.y()) * size.height()); };
    path.moveTo(place(points.first()));
    // An inner point is only a control point: the curve bends toward it and ends halfway to the
    // next one. With P0 to P3, the curves end in the middle of P1-P2 and of P2-P3, and a line then
    // goes on to P3. One or two points skip the loop.
    for (qsizetype i = 1; i + 1 < points.size(); ++i) {
        const QPointF control = place(points[i]);
        path.quadTo(control, lerp(control, place(points[i + 1]), 0.5));
    }
    path.lineTo(place(points.last()));
    return path;
}

LineChartShape lineChartShape(const QList<QPointF>& oldPoints, const QList<QPointF>& points, double progress,
                              QSizeF size)
{
    LineChartShape shape;
    if (points.isEmpty())
        return shape;
    const double w = size.width();
    const double h = size.height();
    shape.line = linePath(interpolateLinePoints(oldPoints, points, progress), QSizeF(w, h * 0.7));
    shape.area = shape.line;
    // At h = 100 the line spans y 0 to 70 and this floor lies at 104. It is drawn from right to
    // left so that closing the path leads back up to the line's first point, which relies on the
    // series running left to right.
    shape.area.lineTo(w, h + 4);
    shape.area.lineTo(0, h + 4);
    shape.area.closeSubpath();
    shape.gradientStart = QPointF(w / 2, 0);
    shape.gradientEnd = QPointF(w / 2, h + 4);
    return shape;
}

DonutChartData::DonutChartData(double value, QColor color) : value_(value + 1), color_(color) {}

// Prints the stored number, with one decimal when it is whole: a segment made from 2 prints 3.0,
// one made from 0.25 prints 1.25.
QString DonutChartData::toString() const
{
    QString number;
    if (std::isnan(value_))
        number = QStringLiteral("NaN");
    else if (std::isinf(value_))
        number = value_ > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    else if (value_ == std::trunc(value_) && std::abs(value_) < 1e21)
        number = QString::number(value_, 'f', 1);
    else
        number = QString::number(value_, 'g', QLocale::FloatingPointShortest);
    return QStringLiteral("DonutChartData{_value: ") + number + QStringLiteral("}");
}

bool DonutChartData::operator==(const DonutChartData& other) const
{
    return value_ == other.value_ && color_ == other.color_;
}

// Built from the same two fields that operator== compares; a field added to one must be added to
// the other.
size_t qHash(const DonutChartData& data, size_t seed)
{
    return ::qHash(data.value(), seed) ^ ::qHash(data.color().rgba64(), seed);
}

double donutLogTransform(double value)
{
    // At 0.1 the logarithm plus 1 is exactly 0, so the curve has no jump there; 1 gives 1 and 10
    // gives 2. Written as a negated test, it also sends NaN to 0.
    if (!(value >= 0.1))
        return 0;
    return std::log10(value) + 1;
}

QList<DonutChartData> interpolateDonutData(const QList<DonutChartData>& oldData, const QList<DonutChartData>& newData,
                                           double progress)
{
    if (newData.isEmpty() || newData.size() != oldData.size())
        return newData;
    QList<DonutChartData> result;
    result.reserve(newData.size());
    for (qsizetype i = 0; i < newData.size(); ++i) {
        const double a = donutLogTransform(oldData[i].value());
        const double b = donutLogTransform(newData[i].value());
        // The blend is linear in the logarithm: halfway between 1 and 100 the transforms 1 and 3
        // meet at 2, which stands for 10 and not for 50.5.
        const double t = a + (b - a) * progress;
        result.append(DonutChartData(t > 0 ? std::pow(10.0, t - 1) : 0, newData[i].color()));
    }
    return result;
}

DonutShape donutShape(const QList<DonutChartData>& segments, QSizeF size, double strokeWidth)
{
    DonutShape shape;
    shape.strokeWidth = strokeWidth;
    if (segments.isEmpty())
        return shape;
    double total = 0;
    double largest = 0;
    for (const DonutChartData& segment : segments) {
        total += segment.value();
        largest = std::max(largest, std::abs(segment.value()));
    }
    // Values near the top of the double range add up to infinity; their
    // shares are the same when each is taken relative to the largest.
    double unit = 1;
    if (std::isinf(total) && std::isfinite(largest)) {
        unit = largest;
        total = 0;
        for (const DonutChartData& segment : segments)
            total += segment.value() / unit;
    }
    // The negated comparison also catches a NaN total.
    if (!(total > 0) || !std::isfinite(total))
        return shape;

    const double m = std::min(size.width() / 2, size.height() / 2);
    // The stroke is centred on this circle, so its outer edge just touches the canvas: 100 by 100
    // with a stroke of 10 gives d = 90 and a box at (5, 5).
    const double d = 2 * (m - strokeWidth / 2);
    // The ring needs a centre line longer than its width, or the gap
    // between segments has no angle.
    if (!(strokeWidth > 0) || !(d >= strokeWidth))
        return shape;
    shape.box = QRectF(size.width() / 2 - d / 2, size.height() / 2 - d / 2, d, d);
    // The angle whose chord is one stroke width, widened by a fifth: a stroke of 10 on d = 90
    // gives about 0.267 radians. The check above keeps the argument of asin at 1 or less.
    shape.gap = 2 * std::asin(strokeWidth / d) * 1.2;

    constexpr double pi = std::numbers::pi;
    const double n = double(segments.size());
    // -pi / 2 is the top of the circle. Starting half a gap after it centres the gap between the
    // last and the first arc there.
    double start = shape.gap / 2 - pi / 2;
    for (const DonutChartData& segment : segments) {
        // All gaps come off the circle before it is shared out. With stored values 1 and 3 and a
        // gap of 0.267, about 5.749 radians remain, split into 1.437 and 4.312. Enough segments
        // for the gaps to fill the circle leave nothing positive to share.
        const double sweep = segment.value() / unit / total * (2 * pi - n * shape.gap);
        if (!(sweep > 0))
            continue;
        shape.arcs.append(DonutArc{start, sweep, segment.color()});
        start += sweep + shape.gap;
    }
    return shape;
}

} // namespace tovra
