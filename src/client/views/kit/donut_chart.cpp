/*
 * Converts a QML list into segments and paints them as a ring that morphs from the previous set to
 * the new one. setSegments keeps both sets and restarts the controller, whose callback asks for a
 * repaint. paint then takes the blend for the current progress from drawnData and strokes the arcs
 * that donutShape lays out for it.
 */
#include "views/kit/donut_chart.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <limits>
#include <numbers>

using namespace Qt::StringLiterals;

namespace tovra {

// Entries are never dropped: one that is not a map becomes a NaN value with a transparent colour,
// so the result is as long as the list.
QList<DonutChartData> donutDataFromVariant(const QVariantList& data)
{
    QList<DonutChartData> result;
    result.reserve(data.size());
    for (const QVariant& entry : data) {
        const QVariantMap map = entry.toMap();
        bool ok = false;
        double value = map.value(u"value"_s).toDouble(&ok);
        if (!ok)
            value = std::numeric_limits<double>::quiet_NaN();
        const QVariant colour = map.value(u"color"_s);
        result.append(
            DonutChartData(value, colour.canConvert<QColor>() ? colour.value<QColor>() : QColor(Qt::transparent)));
    }
    return result;
}

DonutChart::DonutChart(QQuickItem* parent)
    : QQuickPaintedItem(parent), controller_(0, [this] {
          update();
          Q_EMIT progressChanged();
      })
{
    setAntialiasing(true);
}

void DonutChart::setSegments(const QVariantList& entries)
{
    segments_ = entries;
    QList<DonutChartData> segments = donutDataFromVariant(entries);
    // Before the item is complete both sets are made equal, so the initial segments appear without
    // a morph.
    if (!isComponentComplete()) {
        oldData_ = segments;
    } else {
        // The morph starts from the last set written, not from the blend a running morph is
        // showing.
        oldData_ = newData_;
        controller_.restart(0, 1, duration_, QEasingCurve::Linear);
    }
    newData_ = std::move(segments);
    // The cache is keyed by progress alone, and two sets can be drawn at the same progress, such
    // as 0.
    cacheValid_ = false;
    update();
    Q_EMIT segmentsChanged();
}

void DonutChart::setDuration(int ms)
{
    ms = std::max(0, ms);
    if (duration_ == ms)
        return;
    duration_ = ms;
    Q_EMIT durationChanged();
}

void DonutChart::setStrokeWidth(double width)
{
    // NaN has to go before the comparison, as it never equals itself and every write would count
    // as a change.
    if (!std::isfinite(width) || width < 0)
        width = 0;
    if (strokeWidth_ == width)
        return;
    strokeWidth_ = width;
    update();
    Q_EMIT strokeWidthChanged();
}

QList<DonutChartData> DonutChart::drawnData()
{
    if (!cacheValid_ || cachedProgress_ != progress()) {
        cachedData_ = interpolateDonutData(oldData_, newData_, progress());
        cachedProgress_ = progress();
        cacheValid_ = true;
    }
    return cachedData_;
}

void DonutChart::paint(QPainter* painter)
{
    const DonutShape shape = donutShape(drawnData(), size(), strokeWidth_);
    if (shape.arcs.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    constexpr double degrees = 180 / std::numbers::pi;
    for (const DonutArc& arc : shape.arcs) {
        // QPainterPath counts angles counter-clockwise, the arcs clockwise.
        QPainterPath path;
        // Moving to the start first avoids a line from the path's origin. Negating turns a start
        // of -π/2 into 90 degrees, the top of the box, and a sweep of π/2 into -90, clockwise to
        // its right side.
        path.arcMoveTo(shape.box, -arc.startAngle * degrees);
        path.arcTo(shape.box, -arc.startAngle * degrees, -arc.sweep * degrees);
        // Round caps reach half a stroke width past both ends of the arc.
        painter->strokePath(path, QPen(arc.color, shape.strokeWidth, Qt::SolidLine, Qt::RoundCap));
    }
}

} // namespace tovra
