#pragma once
// The geometry of the segmented tab bar, apart from the item so that tables
// can test it: segment sizes, where a pointer lands, where the thumb sits and
// how it slides, scales and stays inside the control.
//
// Segments are counted in display order (left to right) unless a function
// says otherwise; a one-pixel separator lies between neighbours.
#include <QRectF>
#include <QSizeF>

#include <limits>
#include <optional>

namespace tovra {

namespace segmented {

inline constexpr double kMinHeight = 28;
inline constexpr double kLabelRoom = 10;     // beside a label, each side
inline constexpr double kSeparatorWidth = 1; // a transparent spacer: segments are parted by space only
inline constexpr double kThumbInset = 1;     // beyond its segment, left and right
inline constexpr double kThumbRadius = 8;
inline constexpr double kThumbOutlineGrowth = 0.5;
inline constexpr double kControlRadius = 9;
inline constexpr double kPressedScale = 0.95;
inline constexpr double kPressedOpacity = 0.2;
inline constexpr double kLabelSize = 13;
inline constexpr int kLabelWeight = 500;
inline constexpr int kHighlightedLabelWeight = 600;
inline constexpr double kDragTooFarSquared = 2500;
inline constexpr int kLabelStyleMs = 200;
inline constexpr int kLabelFadeMs = 470;
inline constexpr int kLongPressMs = 500;

} // namespace segmented

enum class SegmentLocation { leftmost, rightmost, inbetween };

// Which end a segment sits at, from its index in map order.
SegmentLocation segmentLocation(int index, int count, bool rightToLeft);
// A map-order index in display order and back (the same mirror both ways).
int displayIndex(int index, int count, bool rightToLeft);

struct SegmentConstraints {
    double minWidth = 0;
    double maxWidth = std::numeric_limits<double>::infinity();
    double minHeight = 0;
    double maxHeight = std::numeric_limits<double>::infinity();

    QSizeF constrain(QSizeF size) const;
};

struct SegmentedLayout {
    int count = 0;
    double segmentWidth = 0; // every segment is as wide
    double childHeight = 0;
    QSizeF size; // the control's own size

    double separatorTotal() const;
    // A segment's rectangle; an empty rectangle for an index out of range.
    QRectF segmentRect(int display) const;
    // Local x -> the index of the first segment whose right edge is at or
    // beyond x, capped at the last; -1 without segments.
    int closestSegmentIndex(double x) const;
    // Where the thumb of a segment rests: its rectangle one wider each side.
    QRectF thumbTarget(int display) const;
    // A thumb rectangle kept within the first and last segment (plus the
    // thumb inset) and given the segments' height.
    std::optional<QRectF> moveThumbRectInBound(std::optional<QRectF> rect) const;
    // The thumb drawn at `scale` about its centre, except that on the first
    // segment it keeps its left edge and on the last its right edge.
    QRectF scaledThumb(QRectF unscaled, int display, double scale) const;
};

// The layout for `count` segments whose widest label is `widestLabel` and
// tallest `tallestLabel`, within the constraints.
SegmentedLayout layoutSegments(int count, double widestLabel, double tallestLabel,
                               const SegmentConstraints& constraints);
// The natural size: every segment as wide as the widest label plus its room.
QSizeF intrinsicSegmentedSize(int count, double widestLabel, double tallestLabel);

// Whether a pointer at `position` lies more than 50 logical pixels outside a
// control of `size`.
bool hasDraggedTooFar(QSizeF size, QPointF position);

// The slide of the thumb from where it was to its target. A slide whose
// target moves part way keeps going from where the thumb is and spends
// only the rest of the controller's run on the new way.
class ThumbSlide {
public:
    // One frame: the unscaled thumb for `target` with the controller at
    // `value`, `animating` telling whether it runs. No target (nothing
    // selected) forgets where the thumb was.
    std::optional<QRectF> step(const SegmentedLayout& layout, std::optional<QRectF> target, bool animating,
                               double value);
    // A new slide starts: the next animating frame makes a new tween.
    void restart() { tween_.reset(); }
    std::optional<QRectF> current() const { return current_; }

private:
    struct Tween {
        QRectF begin;
        QRectF end;
        double from = 0; // the controller value at which it starts
        QRectF at(double value) const;
    };
    std::optional<Tween> tween_;
    std::optional<QRectF> current_;
};

} // namespace tovra
