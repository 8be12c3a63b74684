#pragma once
// A smoothed line through a series, scaled to fill the item on both axes,
// with a gradient-filled area under it. A new series morphs from the old one
// over `duration` (at once when 0):
//
//   LineChart { anchors.fill: parent; color: "#52648A"; points: [Qt.point(0, 3), Qt.point(1, 5)] }
//
// Every write of `points` is a new series and restarts the morph, even with
// the same contents; a binding that does not change writes nothing. Entries
// that are not points count as points of not-a-number coordinates.
#include <QBrush>
#include <QColor>
#include <QPointF>
#include <QQuickPaintedItem>
#include "views/kit/animated_number.h"

#include <QtQml/qqmlregistration.h>

namespace tovra {

struct LineChartShape;

class LineChart : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList points READ points WRITE setPoints NOTIFY pointsChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
public:
    explicit LineChart(QQuickItem* parent = nullptr);

    QVariantList points() const { return points_; }
    void setPoints(const QVariantList& points);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    int duration() const { return duration_; }
    void setDuration(int ms);
    double progress() const { return controller_.value(); }

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void pointsChanged();
    void colorChanged();
    void durationChanged();
    void progressChanged();

protected:
    void componentComplete() override;

private:
    const QBrush& areaBrush(const LineChartShape& shape);

    QVariantList points_;
    QList<QPointF> oldRenderPoints_;
    QList<QPointF> renderPoints_;
    QColor color_ = Qt::black;
    int duration_ = 0;
    AnimatedNumber controller_; // the morph's progress, 0 to 1
    QBrush areaBrush_;
    QSizeF areaBrushSize_;
    QColor areaBrushColor_;
};

// The points of a QML list: QPointF entries, or maps with x and y.
QList<QPointF> linePointsFromVariant(const QVariantList& points);

} // namespace tovra
