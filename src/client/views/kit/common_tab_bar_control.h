#pragma once
// The segmented tab bar: a row of mutually exclusive segments, one per
// value, with a rounded thumb that slides under the selected one. The user
// taps a segment, or presses the selected one and drags the thumb to
// another. The control never selects by itself: it reports the choice
// through `changed(value)` and moves when the owner sets `selectedValue`.
// QML uses it as CommonTabBar (CommonTabBar.qml adds the accessibility
// nodes):
//
//   CommonTabBar {
//       segments: [{ value: "rule", label: "Rule" }, { value: "global", label: "Global" }]
//       selectedValue: mode
//       thumbColor: "#D8E2FF"
//       onChanged: (value) => mode = value
//   }
//
// Values are compared as QVariants; a `selectedValue` of undefined or null
// selects nothing. The segments are laid out with equal widths across the
// item's width; its implicit size is the natural one.
#include "views/kit/animated_number.h"
#include "views/kit/press_gesture.h"
#include "views/kit/segment_label.h"
#include "views/kit/segmented_control_layout.h"

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace tovra {

class CommonTabBarControl : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList segments READ segments WRITE setSegments NOTIFY segmentsChanged)
    Q_PROPERTY(QVariant selectedValue READ selectedValue WRITE setSelectedValue NOTIFY selectedValueChanged)
    Q_PROPERTY(QVariantList disabledValues READ disabledValues WRITE setDisabledValues NOTIFY disabledValuesChanged)
    Q_PROPERTY(QColor thumbColor READ thumbColor WRITE setThumbColor NOTIFY thumbColorChanged)
    Q_PROPERTY(QColor labelColor READ labelColor WRITE setLabelColor NOTIFY labelColorChanged)
    Q_PROPERTY(
        Qt::LayoutDirection layoutDirection READ layoutDirection WRITE setLayoutDirection NOTIFY layoutDirectionChanged)
    Q_PROPERTY(int count READ count NOTIFY segmentsChanged)
    Q_PROPERTY(QVariant highlightedValue READ highlightedValue NOTIFY gestureStateChanged)
    Q_PROPERTY(QVariant pressedValue READ pressedValue NOTIFY gestureStateChanged)
    Q_PROPERTY(bool thumbDragging READ isThumbDragging NOTIFY gestureStateChanged)
    // The thumb as painted (scaled); empty when nothing is highlighted.
    Q_PROPERTY(QRectF thumbRect READ thumbRect NOTIFY thumbChanged)
    Q_PROPERTY(double thumbScale READ thumbScale NOTIFY thumbChanged)
    Q_PROPERTY(bool sliding READ sliding NOTIFY thumbChanged)
    // Per segment in `segments` order: label, x, y, width, height, enabled,
    // selected (for the accessibility nodes).
    Q_PROPERTY(QVariantList segmentModel READ segmentModel NOTIFY segmentModelChanged)
public:
    explicit CommonTabBarControl(QQuickItem* parent = nullptr);
    ~CommonTabBarControl() override;

    QVariantList segments() const { return segmentsList_; }
    void setSegments(const QVariantList& segments);
    QVariant selectedValue() const { return selected_; }
    void setSelectedValue(const QVariant& value);
    QVariantList disabledValues() const { return disabled_; }
    void setDisabledValues(const QVariantList& values);
    QColor thumbColor() const { return thumbColor_; }
    void setThumbColor(const QColor& colour);
    QColor labelColor() const { return labelColor_; }
    void setLabelColor(const QColor& colour);
    Qt::LayoutDirection layoutDirection() const { return direction_; }
    void setLayoutDirection(Qt::LayoutDirection direction);

    int count() const { return int(segments_.size()); }
    QVariant highlightedValue() const { return highlighted_; }
    QVariant pressedValue() const { return pressed_; }
    bool isThumbDragging() const { return startedOnSelected_ == true && !startedOnDisabled_; }
    QRectF thumbRect() const { return thumbRect_; }
    double thumbScale() const;
    bool sliding() const { return thumbController_.running(); }
    const SegmentedLayout& layout() const { return layout_; }
    QVariantList segmentModel() const { return segmentModel_; }

    // By the index in `segments`; an index out of range gives an empty
    // rectangle, an empty text, false.
    Q_INVOKABLE QRectF segmentRect(int index) const;
    Q_INVOKABLE QString segmentLabel(int index) const;
    Q_INVOKABLE bool segmentEnabled(int index) const;
    Q_INVOKABLE bool segmentSelected(int index) const;
    // The tap action of a segment's accessibility node: reports the value
    // unless it is disabled. False for an index out of range.
    Q_INVOKABLE bool activate(int index);
    // The value under a local x (the nearest segment); none without segments.
    Q_INVOKABLE QVariant segmentForXPosition(double x) const;

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void changed(const QVariant& value);
    void segmentsChanged();
    void selectedValueChanged();
    void disabledValuesChanged();
    void thumbColorChanged();
    void labelColorChanged();
    void layoutDirectionChanged();
    void gestureStateChanged();
    void thumbChanged();
    void segmentModelChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;

private:
    // What a press becomes: down, drag updates, its end or cancellation, a tap.
    void onDown(QPointF position);
    void onUpdate(QPointF position);
    void onEnd();
    void onCancel();
    void onTapUp(QPointF position);
    void onPressedChangedByGesture(const QVariant& value);
    void onHighlightChangedByGesture(const QVariant& value);
    void playThumbScaleAnimation(bool expanding);
    void startThumbSlide();

    bool isDisabled(const QVariant& value) const;
    SegmentFlags flagsFor(const QVariant& value) const;
    int indexOf(const QVariant& value) const;
    void relayout();
    // Brings the segments' effects and the thumb in line with the state.
    void refresh();
    void refreshThumb();
    void refreshSegmentModel();

    QVariantList segmentsList_;
    std::vector<std::unique_ptr<SegmentLabel>> segments_;
    QVariant selected_;
    QVariantList disabled_;
    QColor thumbColor_ = Qt::white;
    QColor labelColor_ = Qt::black;
    Qt::LayoutDirection direction_;

    QVariant highlighted_;
    QVariant pressed_;
    std::optional<bool> startedOnSelected_;
    bool startedOnDisabled_ = false;

    SegmentedLayout layout_;
    ThumbSlide slide_;
    AnimatedNumber thumbController_;
    AnimatedNumber thumbScaleController_;
    double thumbScaleFrom_ = 1;
    double thumbScaleTo_ = segmented::kPressedScale;
    QRectF thumbRect_;
    QVariantList segmentModel_;

    PressGesture gesture_;
};

} // namespace tovra
