#include "star_shape.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tovra {

namespace {

double unit(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

} // namespace

QPainterPath starPath(const QRectF& rect, const StarGeometry& star)
{
    QPainterPath path;
    const double points = std::isfinite(star.points) ? std::min(star.points, 1000.0) : 0;
    if (points < 2 || !(rect.width() > 0) || !(rect.height() > 0))
        return path;
    const double inner = unit(star.innerRadiusRatio);
    const double rotation = std::isfinite(star.rotation) ? star.rotation : 0;

    // Corners on the unit circle, a point straight up; a point and a valley
    // half a step apart. A fractional count leaves a last gap shorter than a
    // step, where the next point grows.
    const double step = std::numbers::pi / points;
    struct Corner {
        QPointF at;
        double rounding;
    };
    QList<Corner> corners;
    for (int k = 0; k * step < 2 * std::numbers::pi - 1e-9; ++k) {
        const double angle = k * step + rotation * std::numbers::pi / 180 - std::numbers::pi / 2;
        const double radius = k % 2 ? inner : 1.0;
        corners.append({QPointF(radius * std::cos(angle), radius * std::sin(angle)),
                        unit(k % 2 ? star.valleyRounding : star.pointRounding)});
    }

    // Each corner cut back along both of its edges by half its rounding and
    // the cut bridged by a curve through the corner.
    const qsizetype n = corners.size();
    for (qsizetype i = 0; i < n; ++i) {
        const Corner& c = corners[i];
        const QPointF prev = corners[(i + n - 1) % n].at;
        const QPointF next = corners[(i + 1) % n].at;
        const QPointF in = c.at + (prev - c.at) * (c.rounding / 2);
        const QPointF out = c.at + (next - c.at) * (c.rounding / 2);
        if (i == 0)
            path.moveTo(in);
        else
            path.lineTo(in);
        path.quadTo(c.at, out);
    }
    path.closeSubpath();

    // Fitted to the rectangle: a uniform scale at squash 0, each side's own
    // at 1, and centred.
    const QRectF bounds = path.boundingRect();
    if (!(bounds.width() > 0) || !(bounds.height() > 0))
        return {};
    const double sx = rect.width() / bounds.width();
    const double sy = rect.height() / bounds.height();
    const double uniform = std::min(sx, sy);
    const double squash = unit(star.squash);
    const double fx = uniform + (sx - uniform) * squash;
    const double fy = uniform + (sy - uniform) * squash;
    QTransform fit;
    fit.translate(rect.center().x(), rect.center().y());
    fit.scale(fx, fy);
    fit.translate(-bounds.center().x(), -bounds.center().y());
    return fit.map(path);
}

StarShape::StarShape(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void StarShape::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(starPath(QRectF(0, 0, width(), height()), star_), color_);
}

void StarShape::setColor(const QColor& colour)
{
    if (colour == color_)
        return;
    color_ = colour;
    Q_EMIT shapeChanged();
    update();
}

void StarShape::set(double& field, double value)
{
    if (value == field || (std::isnan(value) && std::isnan(field)))
        return;
    field = value;
    Q_EMIT shapeChanged();
    update();
}

} // namespace tovra
