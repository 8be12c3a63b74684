#pragma once
// A filled star: `points` points (a fraction grows a further point), valleys
// at `innerRadiusRatio` of the radius, corners rounded by `pointRounding` and
// `valleyRounding` (0 sharp, 1 fully round), turned by `starRotation`
// degrees, and fitted to the item: `squash` 0 keeps the star's proportions,
// 1 stretches it to the item's sides. The loading star and the empty-data
// illustration's backdrop draw with it.
#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tovra {

struct StarGeometry {
    double points = 5;
    double innerRadiusRatio = 0.4;
    double pointRounding = 0;
    double valleyRounding = 0;
    double rotation = 0;
    double squash = 0;
};

// The star's outline fitted to the rectangle. Fewer than 2 points, or a
// rectangle without area, give an empty path; ratios and roundings are kept
// within 0 to 1 and at most 1000 points are drawn.
QPainterPath starPath(const QRectF& rect, const StarGeometry& star);

class StarShape : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double points READ points WRITE setPoints NOTIFY shapeChanged)
    Q_PROPERTY(double innerRadiusRatio READ innerRadiusRatio WRITE setInnerRadiusRatio NOTIFY shapeChanged)
    Q_PROPERTY(double pointRounding READ pointRounding WRITE setPointRounding NOTIFY shapeChanged)
    Q_PROPERTY(double valleyRounding READ valleyRounding WRITE setValleyRounding NOTIFY shapeChanged)
    Q_PROPERTY(double starRotation READ starRotation WRITE setStarRotation NOTIFY shapeChanged)
    Q_PROPERTY(double squash READ squash WRITE setSquash NOTIFY shapeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shapeChanged)

public:
    explicit StarShape(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

    double points() const { return star_.points; }
    void setPoints(double v) { set(star_.points, v); }
    double innerRadiusRatio() const { return star_.innerRadiusRatio; }
    void setInnerRadiusRatio(double v) { set(star_.innerRadiusRatio, v); }
    double pointRounding() const { return star_.pointRounding; }
    void setPointRounding(double v) { set(star_.pointRounding, v); }
    double valleyRounding() const { return star_.valleyRounding; }
    void setValleyRounding(double v) { set(star_.valleyRounding, v); }
    double starRotation() const { return star_.rotation; }
    void setStarRotation(double v) { set(star_.rotation, v); }
    double squash() const { return star_.squash; }
    void setSquash(double v) { set(star_.squash, v); }
    QColor color() const { return color_; }
    void setColor(const QColor& colour);

Q_SIGNALS:
    void shapeChanged();

private:
    void set(double& field, double value);

    StarGeometry star_;
    QColor color_ = Qt::black;
};

} // namespace tovra
