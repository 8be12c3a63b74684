/*
 * Paints a series as a line over a gradient-filled area and morphs from one series to the next.
 * setPoints normalises the new points, keeps the previous ones as the starting shape and restarts
 * the controller, whose callback asks for a repaint. paint hands both series and the progress to
 * lineChartShape and draws what comes back.
 */
#include "views/kit/line_chart.h"

#include "views/kit/chart_geometry.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tovra {

QList<QPointF> linePointsFromVariant(const QVariantList& points)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const auto number = [](const QVariant& v) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? d : std::numeric_limits<double>::quiet_NaN();
    };
    QList<QPointF> result;
    result.reserve(points.size());
    for (const QVariant& entry : points) {
        // Real points are recognised by their exact type first; anything else has to convert to a
        // map with x and y.
        if (entry.metaType() == QMetaType::fromType<QPointF>() || entry.metaType() == QMetaType::fromType<QPoint>()) {
            result.append(entry.toPointF());
        } else if (entry.canConvert<QVariantMap>()) {
            const QVariantMap map = entry.toMap();
            // Each coordinate fails on its own: a map with only x: 3 gives (3, NaN).
            result.append(QPointF(map.contains(u"x"_s) ? number(map.value(u"x"_s)) : nan,
                                  map.contains(u"y"_s) ? number(map.value(u"y"_s)) : nan));
        } else {
            // Kept as a NaN point, so the result has one point for each entry.
            result.append(QPointF(nan, nan));
        }
    }
    return result;
}

LineChart::LineChart(QQuickItem* parent)
    : QQuickPaintedItem(parent), controller_(0, [this] {
          update();
          Q_EMIT progressChanged();
      })
{
    setAntialiasing(true);
}

void LineChart::setPoints(const QVariantList& points)
{
    // The list is kept as written for the getter; only the normalised copy is drawn.
    points_ = points;
    const QList<QPointF> normalised = normalizeLinePoints(linePointsFromVariant(points));
    if (!isComponentComplete()) {
        // The first series shows as it is, without a morph.
        oldRenderPoints_ = normalised;
        renderPoints_ = normalised;
    } else {
        // The morph starts from the previous target, even if an earlier morph is still on its way
        // there. A chart completed without points starts from an empty series.
        oldRenderPoints_ = renderPoints_;
        renderPoints_ = normalised;
        controller_.restart(0, 1, duration_, QEasingCurve::Linear);
    }
    update();
    Q_EMIT pointsChanged();
}

void LineChart::setColor(const QColor& color)
{
    if (color_ == color)
        return;
    // The cached brush needs no reset, as areaBrush compares its colour at the next paint.
    color_ = color;
    update();
    Q_EMIT colorChanged();
}

void LineChart::setDuration(int ms)
{
    ms = std::max(0, ms);
    if (duration_ == ms)
        return;
    // Handed to the controller only in setPoints, so it counts from the next series on.
    duration_ = ms;
    Q_EMIT durationChanged();
}

void LineChart::componentComplete()
{
    // The base call marks the item as complete; from then on setPoints morphs where it used to
    // show the series at once.
    QQuickPaintedItem::componentComplete();
    update();
}

const QBrush& LineChart::areaBrush(const LineChartShape& shape)
{
    // Made again only when the size or the colour changes.
    if (areaBrushSize_ != size() || areaBrushColor_ != color_ || areaBrush_.style() == Qt::NoBrush) {
        // The cache is keyed by size and colour alone, so the gradient's end points must depend on
        // nothing else in the shape.
        QLinearGradient gradient(shape.gradientStart, shape.gradientEnd);
        QColor top = color_;
        // Replaces the alpha of the chart's colour, so a translucent colour gets the same fill as
        // an opaque one.
        top.setAlpha(kLineChartTopAlpha);
        QColor bottom = color_;
        bottom.setAlpha(kLineChartBottomAlpha);
        gradient.setColorAt(0, top);
        gradient.setColorAt(1, bottom);
        areaBrush_ = QBrush(gradient);
        areaBrushSize_ = size();
        areaBrushColor_ = color_;
    }
    return areaBrush_;
}

void LineChart::paint(QPainter* painter)
{
    const LineChartShape shape = lineChartShape(oldRenderPoints_, renderPoints_, progress(), size());
    if (shape.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    // The area goes first so that the line lies on top of it.
    painter->fillPath(shape.area, areaBrush(shape));
    // Flat caps end the line exactly at its first and last points.
    QPen pen(color_, kLineChartStroke, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter->strokePath(shape.line, pen);
}

} // namespace tovra
