/*
 * Works out how large and where the main window opens, without touching a window itself.
 * windowPlacement() settles the size and one of three ways to position it; for the centring way,
 * centredUnderPointer() computes the corner from a given window size.
 */
#include "platform/main_window/window_placement.h"

#include <algorithm>

namespace tovra::platform {

namespace {
bool inside(const DisplayArea& display, QPointF point)
{
    const QPointF& o = display.visibleOrigin;
    // The far edges are excluded, so a point on the border of two adjoining displays counts for
    // one only.
    return point.x() >= o.x() && point.x() < o.x() + display.size.width() && point.y() >= o.y()
           && point.y() < o.y() + display.size.height();
}
} // namespace

PlacementPlan windowPlacement(const StoredWindowGeometry& stored, const QList<DisplayArea>& displays)
{
    PlacementPlan placement;
    QSizeF size = stored.width <= 0 || stored.height <= 0 ? defaultWindowSize : QSizeF(stored.width, stored.height);
    placement.size = size.expandedTo(minimumWindowSize);

    const double left = stored.left.value_or(0);
    const double top = stored.top.value_or(0);
    // Only a pair of zeros centres the window: (0, 300) goes on to the display test.
    if (left == 0 && top == 0) {
        placement.position = PlacementPlan::Position::centreUnderPointer;
        return placement;
    }
    const QPointF topLeft(left, top);
    const QPointF bottomRight(left + stored.width, top + stored.height);
    const bool onADisplay = std::any_of(displays.begin(), displays.end(), [&](const DisplayArea& display) {
        return inside(display, topLeft) || inside(display, bottomRight);
    });
    if (onADisplay) {
        placement.position = PlacementPlan::Position::moveTo;
        placement.topLeft = topLeft;
    }
    return placement;
}

std::optional<QPoint> centredUnderPointer(QSize window, const QList<QRect>& visibleAreas, QPoint pointer,
                                          qsizetype primary)
{
    if (visibleAreas.isEmpty())
        return std::nullopt;
    auto under = std::find_if(visibleAreas.begin(), visibleAreas.end(),
                              [&](const QRect& area) { return area.contains(pointer); });
    // value() falls back to the first area when primary is out of range.
    const QRect area = under != visibleAreas.end() ? *under : visibleAreas.value(primary, visibleAreas.first());
    // An 840 x 680 window in a 1920 x 1080 area at (0, 0) lands at (540, 200).
    return QPoint(area.x() + (area.width() - window.width()) / 2, area.y() + (area.height() - window.height()) / 2);
}

} // namespace tovra::platform
