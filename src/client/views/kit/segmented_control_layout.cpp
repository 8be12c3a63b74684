/*
 * Computes the sizes and positions of equally wide segments and of the thumb that marks one of
 * them. A layout is built from label sizes and constraints, and its methods then answer where
 * segments, pointers and thumbs lie. The thumb slide is the only part with state: each frame it
 * takes a layout, a target and a controller value, and remembers the rectangle it returned as the
 * start for a later slide.
 */
#include "views/kit/segmented_control_layout.h"

#include <algorithm>
#include <cmath>

namespace tovra {

using namespace segmented;

SegmentLocation segmentLocation(int index, int count, bool rightToLeft)
{
    const int last = count - 1;
    if (!rightToLeft) {
        if (index == 0)
            return SegmentLocation::leftmost;
        if (index == last)
            return SegmentLocation::rightmost;
        return SegmentLocation::inbetween;
    }
    // The last index is tested first here, so a lone segment counts as leftmost in both
    // directions.
    if (index == last)
        return SegmentLocation::leftmost;
    if (index == 0)
        return SegmentLocation::rightmost;
    return SegmentLocation::inbetween;
}

int displayIndex(int index, int count, bool rightToLeft) { return rightToLeft ? count - 1 - index : index; }

QSizeF SegmentConstraints::constrain(QSizeF size) const
{
    // The upper bound is raised to the lower one when they conflict, because std::clamp is
    // undefined for a maximum below its minimum. The minimum wins.
    return QSizeF(std::clamp(size.width(), minWidth, std::max(minWidth, maxWidth)),
                  std::clamp(size.height(), minHeight, std::max(minHeight, maxHeight)));
}

double SegmentedLayout::separatorTotal() const { return kSeparatorWidth * std::max(0, count - 1); }

QRectF SegmentedLayout::segmentRect(int display) const
{
    if (display < 0 || display >= count)
        return {};
    return QRectF(display * (segmentWidth + kSeparatorWidth), 0, segmentWidth, childHeight);
}

int SegmentedLayout::closestSegmentIndex(double x) const
{
    if (count <= 0)
        return -1;
    // An x inside a separator goes to the segment on its right. With segments 66 wide, 66.5 lies
    // past the first right edge at 66 and gives index 1.
    for (int i = 0; i < count; ++i) {
        if (segmentRect(i).right() >= x)
            return i;
    }
    return count - 1; // right of the last segment, or x not a number
}

QRectF SegmentedLayout::thumbTarget(int display) const
{
    return segmentRect(display).adjusted(-kThumbInset, 0, kThumbInset, 0);
}

std::optional<QRectF> SegmentedLayout::moveThumbRectInBound(std::optional<QRectF> rect) const
{
    if (!rect || count <= 0)
        return rect;
    const QRectF first = segmentRect(0);
    const QRectF last = segmentRect(count - 1);
    const double left = std::max(rect->left(), first.left() - kThumbInset);
    const double right = std::min(rect->right(), last.right() + kThumbInset);
    return QRectF(QPointF(left, first.top()), QPointF(right, first.bottom()));
}

QRectF SegmentedLayout::scaledThumb(QRectF unscaled, int display, double scale) const
{
    const double w = unscaled.width();
    const double h = unscaled.height();
    QPointF centre = unscaled.center();
    // The centre moves by half the lost width, which pins the outer edge: a thumb 68 wide at 0.95
    // becomes 64.6, and its centre shifts by 1.7. With a single segment the left edge is the one
    // kept.
    if (display == 0)
        centre.rx() -= (w - w * scale) / 2;
    else if (display == count - 1)
        centre.rx() += (w - w * scale) / 2;
    QRectF scaled(0, 0, w * scale, h * scale);
    scaled.moveCenter(centre);
    return scaled;
}

SegmentedLayout layoutSegments(int count, double widestLabel, double tallestLabel,
                               const SegmentConstraints& constraints)
{
    SegmentedLayout layout;
    layout.count = std::max(0, count);
    // At least one, so that an empty control does not divide by zero.
    const int n = std::max(1, layout.count);
    const double separators = layout.separatorTotal();
    const double labelled = std::max(0.0, widestLabel) + 2 * kLabelRoom;
    // The maximum is applied last and beats the label's needs. Three segments with 50 wide labels
    // in a maximum of 200 want 70 each but get (200 - 2) / 3 = 66.
    double w = std::max((constraints.minWidth - separators) / n, labelled);
    w = std::min(w, (constraints.maxWidth - separators) / n);
    // A maximum narrower than the separators would make the width negative.
    layout.segmentWidth = std::max(0.0, w);
    layout.childHeight = std::max(kMinHeight, tallestLabel);
    layout.size = constraints.constrain(
        QSizeF(layout.count * layout.segmentWidth + separators, std::max(kMinHeight, tallestLabel)));
    return layout;
}

QSizeF intrinsicSegmentedSize(int count, double widestLabel, double tallestLabel)
{
    const int n = std::max(0, count);
    return QSizeF((std::max(0.0, widestLabel) + 2 * kLabelRoom) * n + kSeparatorWidth * std::max(0, n - 1),
                  std::max(kMinHeight, tallestLabel));
}

bool hasDraggedTooFar(QSizeF size, QPointF position)
{
    const double halfW = size.width() / 2;
    const double halfH = size.height() / 2;
    // The distance beyond the edge on each axis, zero inside. For a 200 by 28 control, (240, 58)
    // gives 40 and 30, whose squares sum to exactly 2500, which is not yet too far.
    const double dx = std::max(0.0, std::abs(position.x() - halfW) - halfW);
    const double dy = std::max(0.0, std::abs(position.y() - halfH) - halfH);
    return dx * dx + dy * dy > kDragTooFarSquared;
}

QRectF ThumbSlide::Tween::at(double value) const
{
    // Rescales the rest of the run to 0 to 1: a tween begun at 0.4 is half way at 0.7. One begun
    // at 1 has no run left and sits at its end, which also avoids dividing by zero.
    double t = 1;
    if (from < 1)
        t = std::clamp((value - from) / (1 - from), 0.0, 1.0);
    if (value >= 1)
        t = 1;
    const auto lerp = [t](double a, double b) { return a + (b - a) * t; };
    return QRectF(QPointF(lerp(begin.left(), end.left()), lerp(begin.top(), end.top())),
                  QPointF(lerp(begin.right(), end.right()), lerp(begin.bottom(), end.bottom())));
}

std::optional<QRectF> ThumbSlide::step(const SegmentedLayout& layout, std::optional<QRectF> target, bool animating,
                                       double value)
{
    if (!target) {
        current_.reset();
        return std::nullopt;
    }
    if (animating) {
        // The previous rectangle is fitted to the present layout, which may have changed size
        // since the last frame. Without one, the thumb starts on its target and does not slide.
        const QRectF from = layout.moveThumbRectInBound(current_).value_or(*target);
        if (!tween_)
            tween_ = Tween{from, *target, 0};
        else if (tween_->end != *target)
            tween_ = Tween{from, *target, value};
    } else {
        // Dropping the tween when the controller stops puts the thumb exactly on its target and
        // makes the next run start a new one.
        tween_.reset();
    }
    current_ = tween_ ? tween_->at(value) : *target;
    return current_;
}

} // namespace tovra
