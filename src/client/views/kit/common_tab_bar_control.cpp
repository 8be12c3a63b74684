/*
 * Runs a segmented bar from three values: selected_ is what the owner set, highlighted_ is where
 * the thumb sits or is heading, and pressed_ is the segment under the pointer. Mouse events go to
 * gesture_, whose callbacks change the last two and call refresh(), which passes the state on to
 * the labels, the thumb and the segment model. A choice leaves through changed(), and the owner's
 * answer comes back through setSelectedValue(). The thumb and the model read layout_, so
 * relayout() has to run before they are refreshed.
 */
#include "views/kit/common_tab_bar_control.h"

#include "views/kit/spring_simulation.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputDevice>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tovra {

using namespace segmented;

namespace {

constexpr QRgb kThumbOutlineColour = 0x0A000000;

// QML's undefined arrives as an invalid variant and its null as a variant holding nullptr; both
// count as no value.
bool isNone(const QVariant& value)
{
    return !value.isValid() || value.metaType() == QMetaType::fromType<std::nullptr_t>();
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    if (isNone(a) || isNone(b))
        return isNone(a) && isNone(b);
    // QVariant compares numbers across types, so an int 1 and a double 1.0 are the same segment
    // value.
    return a == b;
}

} // namespace

CommonTabBarControl::CommonTabBarControl(QQuickItem* parent)
    : QQuickPaintedItem(parent), direction_(QGuiApplication::layoutDirection()),
      thumbController_(0, [this] { refreshThumb(); }), thumbScaleController_(0, [this] { refreshThumb(); }),
      gesture_({[this](QPointF p) { onDown(p); }, [this](QPointF p) { onUpdate(p); }, [this] { onEnd(); },
                [this] { onCancel(); }, [this](QPointF p) { onTapUp(p); }})
{
    // Both animations report each step to refreshThumb(), so a slide and a change of scale can run
    // at the same time and meet in one thumb rectangle.
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

CommonTabBarControl::~CommonTabBarControl() = default;

void CommonTabBarControl::setSegments(const QVariantList& segments)
{
    segmentsList_ = segments;
    std::vector<std::unique_ptr<SegmentLabel>> next;
    for (const QVariant& entry : segments) {
        // An entry that is not a map, such as a plain string, serves as both the value and the
        // label.
        const QVariantMap map = entry.toMap();
        const QVariant value = map.isEmpty() ? entry : map.value(u"value"_s);
        const QString label = map.isEmpty() ? entry.toString() : map.value(u"label"_s).toString();
        // One segment per value, as in a map: a repeated value is dropped.
        if (isNone(value)
            || std::any_of(next.begin(), next.end(), [&](const auto& s) { return sameValue(s->value(), value); }))
            continue;
        // A segment that stays keeps its effects where they are.
        auto kept = std::find_if(segments_.begin(), segments_.end(),
                                 [&](const auto& s) { return s && sameValue(s->value(), value); });
        // Moving the label out leaves a null pointer in segments_, which the search above has to
        // skip for the entries that follow.
        if (kept != segments_.end()) {
            (*kept)->setText(label);
            next.push_back(std::move(*kept));
            continue;
        }
        // A new label is created with the flags that hold now, so one added under the current
        // highlight is highlighted from its creation.
        next.push_back(std::make_unique<SegmentLabel>(value, label, flagsFor(value), [this] { update(); }));
    }
    // count() reads segments_, so the new list must be in place before relayout(), and the layout
    // must be done before refresh() places the thumb in it.
    segments_ = std::move(next);
    relayout();
    refresh();
    Q_EMIT segmentsChanged();
}

void CommonTabBarControl::setSelectedValue(const QVariant& value)
{
    // The type is compared too, because sameValue() takes int 1 and double 1.0, or undefined and
    // null, as equal while a reader of the property can tell them apart.
    const bool same = sameValue(selected_, value) && selected_.metaType() == value.metaType();
    selected_ = value;
    // During a thumb drag the owner's value waits: the drag's end reports
    // its own result.
    if (!isThumbDragging() && !sameValue(highlighted_, value)) {
        highlighted_ = value;
        // While QML is still setting the initial properties no slide is started; the refresh()
        // below takes up the new highlight all the same.
        if (isComponentComplete())
            startThumbSlide();
    }
    refresh();
    if (!same)
        Q_EMIT selectedValueChanged();
}

void CommonTabBarControl::setDisabledValues(const QVariantList& values)
{
    disabled_ = values;
    refresh();
    Q_EMIT disabledValuesChanged();
}

void CommonTabBarControl::setThumbColor(const QColor& colour)
{
    if (thumbColor_ == colour)
        return;
    thumbColor_ = colour;
    update();
    Q_EMIT thumbColorChanged();
}

void CommonTabBarControl::setLabelColor(const QColor& colour)
{
    if (labelColor_ == colour)
        return;
    labelColor_ = colour;
    update();
    Q_EMIT labelColorChanged();
}

void CommonTabBarControl::setLayoutDirection(Qt::LayoutDirection direction)
{
    // Auto is resolved before the comparison, so direction_ holds a concrete direction and the
    // checks for right-to-left need no third case.
    if (direction == Qt::LayoutDirectionAuto)
        direction = QGuiApplication::layoutDirection();
    if (direction_ == direction)
        return;
    direction_ = direction;
    refresh();
    Q_EMIT layoutDirectionChanged();
}

double CommonTabBarControl::thumbScale() const
{
    // The controller only runs from 0 to 1; the two ends hold the actual scales. At rest before
    // the first press it is 0, which gives the initial scale of 1.
    return thumbScaleFrom_ + (thumbScaleTo_ - thumbScaleFrom_) * thumbScaleController_.value();
}

QRectF CommonTabBarControl::segmentRect(int index) const
{
    if (index < 0 || index >= count())
        return {};
    // layout_ counts positions on the screen while callers count in the order of `segments`;
    // displayIndex() goes from one to the other.
    return layout_.segmentRect(displayIndex(index, count(), direction_ == Qt::RightToLeft));
}

QString CommonTabBarControl::segmentLabel(int index) const
{
    return index >= 0 && index < count() ? segments_[size_t(index)]->text() : QString();
}

bool CommonTabBarControl::segmentEnabled(int index) const
{
    return index >= 0 && index < count() && !isDisabled(segments_[size_t(index)]->value());
}

bool CommonTabBarControl::segmentSelected(int index) const
{
    return index >= 0 && index < count() && sameValue(segments_[size_t(index)]->value(), selected_);
}

bool CommonTabBarControl::activate(int index)
{
    if (index < 0 || index >= count())
        return false;
    // A copy, because the owner may answer changed() by replacing the segments, which can destroy
    // this label.
    const QVariant value = segments_[size_t(index)]->value();
    if (isDisabled(value))
        return false;
    Q_EMIT changed(value);
    return true;
}

QVariant CommonTabBarControl::segmentForXPosition(double x) const
{
    const int closest = layout_.closestSegmentIndex(x);
    if (closest < 0)
        return {};
    // Here displayIndex() turns a screen position into a list index, the reverse of its use in
    // segmentRect(), so the mapping has to be its own inverse.
    return segments_[size_t(displayIndex(closest, count(), direction_ == Qt::RightToLeft))]->value();
}

bool CommonTabBarControl::isDisabled(const QVariant& value) const
{
    return std::any_of(disabled_.begin(), disabled_.end(), [&](const QVariant& d) { return sameValue(d, value); });
}

int CommonTabBarControl::indexOf(const QVariant& value) const
{
    // With no value there is no index, and refreshThumb() then has no target for the thumb.
    if (isNone(value))
        return -1;
    for (size_t i = 0; i < segments_.size(); ++i) {
        if (sameValue(segments_[i]->value(), value))
            return int(i);
    }
    return -1;
}

// --- Gestures ---

void CommonTabBarControl::mousePressEvent(QMouseEvent* event)
{
    // A press during a thumb drag is not ours.
    const QInputDevice* device = event->device();
    // The device may be null, in which case the press is treated as not coming from a touch
    // screen.
    const bool touch = device && device->type() == QInputDevice::DeviceType::TouchScreen;
    if (isThumbDragging() || !gesture_.press(event->position(), touch)) {
        event->ignore();
        return;
    }
    event->accept();
}

void CommonTabBarControl::mouseMoveEvent(QMouseEvent* event) { gesture_.move(event->position()); }

void CommonTabBarControl::mouseReleaseEvent(QMouseEvent* event) { gesture_.release(event->position()); }

// The grab can be taken away in the middle of a press, for example by a Flickable around the bar
// that starts to scroll. No release follows then, so the gesture has to be told here.
void CommonTabBarControl::mouseUngrabEvent() { gesture_.lose(); }

void CommonTabBarControl::onDown(QPointF position)
{
    const QVariant s = segmentForXPosition(position.x());
    if (isNone(s))
        return;
    // Compared with the highlight and not with selected_, since the user grabs the thumb where it
    // is shown. This answer decides for the rest of the gesture whether it drags the thumb.
    startedOnSelected_ = sameValue(s, highlighted_);
    startedOnDisabled_ = isDisabled(s);
    if (startedOnDisabled_) {
        refresh();
        return;
    }
    pressed_ = s;
    // The thumb shrinks while it is held; onEnd() and onCancel() let it grow back.
    if (isThumbDragging())
        playThumbScaleAnimation(false);
    refresh();
}

void CommonTabBarControl::onUpdate(QPointF position)
{
    if (startedOnDisabled_)
        return;
    const QVariant s = segmentForXPosition(position.x());
    // Over a disabled segment nothing changes, so a dragged thumb stays at the last enabled
    // segment it reached.
    if (isNone(s) || isDisabled(s))
        return;
    if (isThumbDragging()) {
        onPressedChangedByGesture(s);
        onHighlightChangedByGesture(s);
    } else {
        // Without the thumb in hand only the pressed look follows the pointer, and the highlight
        // waits for onEnd(). Too far from the bar the press is dropped, but coming back restores
        // it.
        onPressedChangedByGesture(hasDraggedTooFar(size(), position) ? QVariant() : s);
    }
}

void CommonTabBarControl::onEnd()
{
    // The value to report is copied first, as the state it comes from is cleared before the signal
    // goes out.
    std::optional<QVariant> report;
    if (isThumbDragging()) {
        playThumbScaleAnimation(true);
        // selected_ may have changed during the drag, so the result is compared with the owner's
        // latest value. A thumb let go on that value reports nothing.
        if (!sameValue(highlighted_, selected_))
            report = highlighted_;
    } else if (!isNone(pressed_)) {
        // With A selected, a press on B that moves to C and ends there highlights C and reports
        // it. When the owner then sets C, setSelectedValue() finds it highlighted already and
        // starts no second slide.
        onHighlightChangedByGesture(pressed_);
        if (!sameValue(highlighted_, selected_))
            report = highlighted_;
    }
    // The gesture is over before the owner hears of it, so that an owner
    // answering at once is an ordinary update.
    pressed_ = QVariant();
    startedOnSelected_.reset();
    refresh();
    if (report)
        Q_EMIT changed(*report);
}

void CommonTabBarControl::onCancel()
{
    if (isThumbDragging())
        playThumbScaleAnimation(true);
    pressed_ = QVariant();
    startedOnSelected_.reset();
    refresh();
}

void CommonTabBarControl::onTapUp(QPointF position)
{
    if (isThumbDragging())
        return;
    const QVariant s = segmentForXPosition(position.x());
    // The pressed look is cleared before changed() goes out, so the owner's handler already finds
    // the tap finished.
    pressed_ = QVariant();
    refresh();
    // The thumb stays until the owner sets the new value.
    if (!isNone(s) && !sameValue(s, selected_) && !isDisabled(s))
        Q_EMIT changed(s);
}

void CommonTabBarControl::onPressedChangedByGesture(const QVariant& value)
{
    if (sameValue(pressed_, value))
        return;
    pressed_ = value;
    refresh();
}

void CommonTabBarControl::onHighlightChangedByGesture(const QVariant& value)
{
    if (sameValue(highlighted_, value))
        return;
    // The new highlight must be set before the slide starts, because the restart calls
    // refreshThumb() at once and that looks up the target from highlighted_.
    highlighted_ = value;
    startThumbSlide();
    refresh();
}

void CommonTabBarControl::playThumbScaleAnimation(bool expanding)
{
    // Starting from the scale shown now keeps a press or release in mid-animation from making the
    // thumb jump. It must be read first, since thumbScale() depends on both ends and on the
    // controller that are changed next.
    thumbScaleFrom_ = thumbScale();
    thumbScaleTo_ = expanding ? 1 : kPressedScale;
    // restart() and not animateTo(): after the first run the target is already 1, and animateTo(1)
    // would do nothing.
    thumbScaleController_.restart(0, 1, thumbSpringMilliseconds(), thumbSpringCurve());
}

void CommonTabBarControl::startThumbSlide()
{
    // The slide is reset before the controller, whose restart() steps it at once through
    // refreshThumb().
    slide_.restart();
    thumbController_.restart(0, 1, thumbSpringMilliseconds(), thumbSpringCurve());
}

// --- Layout and state ---

void CommonTabBarControl::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Height plays no part in the layout. The labels' flags do not depend on the width either, so
    // the thumb and the model are refreshed without a full refresh() and its gestureStateChanged.
    if (newGeometry.width() != oldGeometry.width()) {
        relayout();
        refreshThumb();
        refreshSegmentModel();
    }
}

void CommonTabBarControl::relayout()
{
    double widest = 0;
    double tallest = 0;
    const QFontMetricsF normal(SegmentLabel::font(kLabelWeight));
    const QFontMetricsF bold(SegmentLabel::font(kHighlightedLabelWeight));
    for (const auto& segment : segments_) {
        // A label is measured in both weights, so the segments keep their width when the highlight
        // moves and the text changes weight.
        widest = std::max({widest, normal.horizontalAdvance(segment->text()), bold.horizontalAdvance(segment->text())});
        tallest = std::max({tallest, normal.height(), bold.height()});
    }
    const QSizeF natural = intrinsicSegmentedSize(count(), widest, tallest);
    // Without an explicit width this resizes the item and comes back through geometryChange() into
    // a nested relayout(). That one sets the same implicit size, so it ends there, and width()
    // below is already the new one.
    setImplicitSize(natural.width(), natural.height());
    SegmentConstraints constraints;
    // Equal limits force the segments to fill the item's width exactly; the natural width stands
    // in until the item has one.
    constraints.minWidth = constraints.maxWidth = width() > 0 ? width() : natural.width();
    layout_ = layoutSegments(count(), widest, tallest, constraints);
    // Every label sits centred in the same height: the first line's
    // baseline is theirs (the bold copy is the one that sizes them).
    setBaselineOffset(count() > 0 ? (layout_.childHeight - bold.height()) / 2 + bold.ascent() : 0);
    update();
}

SegmentFlags CommonTabBarControl::flagsFor(const QVariant& value) const
{
    // The highlight flag follows highlighted_ and not selected_, so the label's look moves along
    // with the thumb during a drag.
    return SegmentFlags{sameValue(value, pressed_), sameValue(value, highlighted_), !isDisabled(value),
                        isThumbDragging()};
}

void CommonTabBarControl::refresh()
{
    for (const auto& segment : segments_)
        segment->follow(flagsFor(segment->value()));
    refreshThumb();
    refreshSegmentModel();
    update();
    Q_EMIT gestureStateChanged();
}

void CommonTabBarControl::refreshSegmentModel()
{
    QVariantList model;
    for (int i = 0; i < count(); ++i) {
        const QRectF rect = segmentRect(i);
        model.append(QVariantMap{{u"label"_s, segmentLabel(i)},
                                 {u"x"_s, rect.x()},
                                 {u"y"_s, rect.y()},
                                 {u"width"_s, rect.width()},
                                 {u"height"_s, rect.height()},
                                 {u"enabled"_s, segmentEnabled(i)},
                                 {u"selected"_s, segmentSelected(i)}});
    }
    // refresh() runs on many gesture steps that leave the model as it was. Comparing first keeps
    // QML from rebuilding whatever is bound to it each time.
    if (model == segmentModel_)
        return;
    segmentModel_ = model;
    Q_EMIT segmentModelChanged();
}

void CommonTabBarControl::refreshThumb()
{
    // A highlighted value that no segment has gives -1, just as no value does, and so no target.
    const int highlighted = indexOf(highlighted_);
    std::optional<QRectF> target;
    int display = -1;
    if (highlighted >= 0) {
        display = displayIndex(highlighted, count(), direction_ == Qt::RightToLeft);
        target = layout_.thumbTarget(display);
    }
    // This runs for every step of either animation as well as for each state change, so the slide
    // is told whether its own controller is running and how far it has come.
    const std::optional<QRectF> unscaled =
        slide_.step(layout_, target, thumbController_.running(), thumbController_.value());
    thumbRect_ = unscaled ? layout_.scaledThumb(*unscaled, display, thumbScale()) : QRectF();
    update();
    Q_EMIT thumbChanged();
}

void CommonTabBarControl::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    QPainterPath outline;
    // The clip follows the laid-out size, not the item's, so extra height below the bar stays
    // unpainted.
    outline.addRoundedRect(QRectF(QPointF(0, 0), layout_.size), kControlRadius, kControlRadius);
    painter->setClipPath(outline);

    // The separators are transparent: segments are parted by space only.
    if (!thumbRect_.isEmpty()) {
        painter->setPen(Qt::NoPen);
        const double grown = kThumbOutlineGrowth;
        // fromRgba() keeps the alpha byte, here 10 of 255; a QColor made directly from the number
        // would be opaque black.
        painter->setBrush(QColor::fromRgba(kThumbOutlineColour));
        // The radius grows by as much as the rectangle, so the rim is equally wide around the
        // corners. The thumb is painted over it, leaving only the rim visible.
        painter->drawRoundedRect(thumbRect_.adjusted(-grown, -grown, grown, grown), kThumbRadius + grown,
                                 kThumbRadius + grown);
        painter->setBrush(thumbColor_);
        painter->drawRoundedRect(thumbRect_, kThumbRadius, kThumbRadius);
    }

    const bool rightToLeft = direction_ == Qt::RightToLeft;
    // Labels come after the thumb, so the text lies on top of it while it slides past.
    for (int i = 0; i < count(); ++i) {
        segments_[size_t(i)]->paint(*painter, layout_.segmentRect(displayIndex(i, count(), rightToLeft)),
                                    segmentLocation(i, count(), rightToLeft), labelColor_);
    }
}

} // namespace tovra
