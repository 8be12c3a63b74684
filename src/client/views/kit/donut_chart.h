#pragma once
// A ring of coloured segments proportional to their values, with a fixed gap
// between segments. A new set of values morphs from the old one in
// logarithmic space over `duration`:
//
//   DonutChart { width: 80; height: 80; strokeWidth: Display.ap(10)
//                segments: [{ value: upload, color: "#52648A" }, { value: download, color: "#18A77A" }] }
//
// (The list is `segments`: an item's `data` is its children.) Every write of
// `segments` is a new set and restarts the morph, even with the
// same contents. An entry's value that is not a number counts as not a
// number, its colour that is not one as transparent.
#include "views/kit/animated_number.h"
#include "views/kit/chart_geometry.h"

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tovra {

class DonutChart : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList segments READ segments WRITE setSegments NOTIFY segmentsChanged)
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged)
    Q_PROPERTY(double strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
public:
    explicit DonutChart(QQuickItem* parent = nullptr);

    QVariantList segments() const { return segments_; }
    void setSegments(const QVariantList& segments);
    int duration() const { return duration_; }
    void setDuration(int ms);
    double strokeWidth() const { return strokeWidth_; }
    void setStrokeWidth(double width);
    double progress() const { return controller_.value(); }

    // The segments as they are drawn now.
    QList<DonutChartData> drawnData();

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void segmentsChanged();
    void durationChanged();
    void strokeWidthChanged();
    void progressChanged();

private:
    QVariantList segments_;
    QList<DonutChartData> oldData_;
    QList<DonutChartData> newData_;
    int duration_ = 300;
    double strokeWidth_ = kDonutStroke;
    AnimatedNumber controller_; // the morph's progress, 0 to 1
    // The interpolated segments of one progress value.
    QList<DonutChartData> cachedData_;
    double cachedProgress_ = -1;
    bool cacheValid_ = false;
};

// The segments of a QML list of maps with `value` and `color`.
QList<DonutChartData> donutDataFromVariant(const QVariantList& data);

} // namespace tovra
