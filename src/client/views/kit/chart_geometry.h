#pragma once
// The geometry of the kit's two charts, apart from their items so that
// tables can test it: the line chart's normalised series, its morph and its
// smoothed path; the donut chart's segments, their morph in logarithmic space
// and their arcs.
#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace tovra {

// --- Line chart ---

// Every point scaled into 0..1 on both axes by the series' smallest and
// largest x and y. A coordinate that cannot be scaled (all values equal, or
// not a finite number) becomes 0; a range too wide for a double is still
// scaled.
QList<QPointF> normalizeLinePoints(const QList<QPointF>& points);
// The morph of `points` from `oldPoints` at `progress`: points with no old
// counterpart are at their place from the start, old points beyond the new
// series are dropped.
QList<QPointF> interpolateLinePoints(const QList<QPointF>& oldPoints, const QList<QPointF>& points, double progress);
// The smoothed line through normalised points in a box of `size` (y grows
// upward): quadratic curves through the midpoints, a straight last piece.
QPainterPath linePath(const QList<QPointF>& points, QSizeF size);

struct LineChartShape {
    QPainterPath line; // stroked, width 2
    QPainterPath area; // filled with the gradient
    QPointF gradientStart;
    QPointF gradientEnd;
    bool isEmpty() const { return line.isEmpty(); }
};
inline constexpr double kLineChartStroke = 2;
inline constexpr int kLineChartTopAlpha = 97;    // opacity38
inline constexpr int kLineChartBottomAlpha = 15; // opacity10
// What a line chart of `size` draws: the line in the top 70 % of the box, so
// the lowest value lies at 70 % of the height, and the area below it down to
// 4 below the box.
LineChartShape lineChartShape(const QList<QPointF>& oldPoints, const QList<QPointF>& points, double progress,
                              QSizeF size);

// --- Donut chart ---

// One segment. It stores the value plus 1, so a segment of value 0 still
// has a size.
class DonutChartData {
public:
    DonutChartData(double value, QColor color);

    double value() const { return value_; }
    QColor color() const { return color_; }
    QString toString() const;
    bool operator==(const DonutChartData& other) const;

private:
    double value_;
    QColor color_;
};
size_t qHash(const DonutChartData& data, size_t seed = 0);

// 0 below 0.1, else the base-10 logarithm plus 1.
double donutLogTransform(double value);
// The segments drawn at `progress` of a morph; without interpolation (no
// data, or a different number of segments) the new data itself.
QList<DonutChartData> interpolateDonutData(const QList<DonutChartData>& oldData, const QList<DonutChartData>& newData,
                                           double progress);

struct DonutArc {
    double startAngle = 0; // radians, clockwise from the positive x axis
    double sweep = 0;      // radians, clockwise
    QColor color;
    bool operator==(const DonutArc&) const = default;
};
struct DonutShape {
    QRectF box; // the square the arcs' centre line runs on
    double strokeWidth = 0;
    double gap = 0; // between neighbouring arcs, radians
    QList<DonutArc> arcs;
};
inline constexpr double kDonutStroke = 10; // before the text scale
// The arcs of `segments` on a canvas of `size`: a ring of width
// `strokeWidth` with a fixed gap between segments, starting just clockwise
// of the top. No arcs when nothing can be drawn (no or no positive total,
// a canvas too small for the ring).
DonutShape donutShape(const QList<DonutChartData>& segments, QSizeF size, double strokeWidth);

} // namespace tovra
