#pragma once
// Where the main window opens, from the geometry kept in the settings and the
// displays attached now:
//
//  - size: the stored width x height, or 840 x 680 when either side is 0 or
//    less; each side then raised to at least 760 x 620;
//  - position: a stored (left, top) of (0, 0), or none, centres the window on
//    the display under the pointer. Otherwise the window moves to (left, top)
//    when a display contains the stored top-left corner or the stored
//    bottom-right corner (left + stored width, top + stored height: the
//    stored size, not the raised one), and stays where the window system put
//    it when none does (the display it was on is gone).
//
// A display's rectangle for this test runs from its visible area's origin
// over its full size; a point is inside when x is in [left, right) and y in
// [top, bottom).
#include <QList>
#include <QPointF>
#include <QRect>
#include <QSizeF>

#include <optional>

namespace tovra::platform {

inline constexpr QSizeF minimumWindowSize{760, 620};
inline constexpr QSizeF defaultWindowSize{840, 680};

struct StoredWindowGeometry {
    double width = 0;
    double height = 0;
    std::optional<double> top;
    std::optional<double> left;
};

struct DisplayArea {
    QPointF visibleOrigin;
    QSizeF size;
};

struct PlacementPlan {
    enum class Position { centreUnderPointer, moveTo, keep };
    QSizeF size;
    Position position = Position::keep;
    QPointF topLeft; // for moveTo

    bool operator==(const PlacementPlan&) const = default;
};

PlacementPlan windowPlacement(const StoredWindowGeometry& stored, const QList<DisplayArea>& displays);

// The top-left corner that centres a window of the size in the visible area
// of the display under the pointer, or of the primary display (index
// `primary`) when none holds the pointer. None without displays.
std::optional<QPoint> centredUnderPointer(QSize window, const QList<QRect>& visibleAreas, QPoint pointer,
                                          qsizetype primary = 0);

} // namespace tovra::platform
