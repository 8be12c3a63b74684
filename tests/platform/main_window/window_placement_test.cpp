/*
 * Checks the placement arithmetic with plain numbers, without a window or a screen.
 * windowPlacement turns a stored geometry and the display areas into a size and one of three
 * decisions: centre under the pointer, move to a point, or keep the position. centredUnderPointer
 * then works out the point for the first of these.
 */
#include "platform/main_window/window_placement.h"

#include <gtest/gtest.h>

namespace tovra::platform {
namespace {

using Position = PlacementPlan::Position;

TEST(WindowPlacementTest, SizeAndPositionFollowTheStoredGeometryAndTheDisplays)
{
    // Two displays side by side; the second's visible area starts below a
    // 40-pixel panel.
    const QList<DisplayArea> displays{{{0, 0}, {1920, 1080}}, {{1920, 40}, {1280, 1024}}};
    struct Case {
        const char* what;
        StoredWindowGeometry stored;
        PlacementPlan expected;
    };
    // Stored values are in the order width, height, top, left, while topLeft is x, y. A corner
    // counts as on a display from its origin up to, but not including, origin plus size: the
    // second display ends at x 1920 + 1280 = 3200, so 3199 is inside. The bottom-right corner
    // comes from the stored size, not the raised one: for 100 x 10 at (2000, 20) it is (2100, 30),
    // above the visible origin at y 40, so the position is kept.
    const QList<Case> cases{
        {"nothing stored", {}, {{840, 680}, Position::centreUnderPointer, {}}},
        {"small size raised", {500, 400, 100, 100}, {{760, 620}, Position::moveTo, {100, 100}}},
        {"one side raised", {1000, 400, 100, 100}, {{1000, 620}, Position::moveTo, {100, 100}}},
        {"a side of 0 means no size", {0, 900, 100, 100}, {{840, 680}, Position::moveTo, {100, 100}}},
        {"stored (0, 0) is no position", {900, 700, 0, 0}, {{900, 700}, Position::centreUnderPointer, {}}},
        {"only left stored", {900, 700, std::nullopt, 300}, {{900, 700}, Position::moveTo, {300, 0}}},
        {"on the second display", {900, 700, 100, 2000}, {{900, 700}, Position::moveTo, {2000, 100}}},
        {"only the bottom-right corner on a display",
         {900, 700, -600, -800},
         {{900, 700}, Position::moveTo, {-800, -600}}},
        {"neither corner on a display (display gone)", {900, 700, 100, 4000}, {{900, 700}, Position::keep, {}}},
        // Edges: the right and bottom edges are outside.
        {"top-left on the right edge", {900, 700, 2000, 3200}, {{900, 700}, Position::keep, {}}},
        {"top-left just inside", {900, 700, 1063, 3199}, {{900, 700}, Position::moveTo, {3199, 1063}}},
        {"bottom-right on the bottom edge", {900, 700, 380, -800}, {{900, 700}, Position::keep, {}}},
        // The second display starts at y 40 of the visible area and spans
        // its full height from there.
        {"above the panel's visible origin", {100, 10, 20, 2000}, {{760, 620}, Position::keep, {}}},
        {"at the visible origin", {100, 10, 40, 1920}, {{760, 620}, Position::moveTo, {1920, 40}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PlacementPlan placement = windowPlacement(c.stored, displays);
        EXPECT_EQ(placement.size, c.expected.size);
        EXPECT_EQ(placement.position, c.expected.position);
        // topLeft has a meaning only for moveTo; for the other decisions it is not compared.
        if (c.expected.position == Position::moveTo) {
            EXPECT_EQ(placement.topLeft, c.expected.topLeft);
        }
    }
    // No displays at all: a stored position is not used.
    EXPECT_EQ(windowPlacement({900, 700, 100, 100}, {}).position, Position::keep);
}

TEST(WindowPlacementTest, CentresOnTheDisplayUnderThePointerElseThePrimary)
{
    const QList<QRect> areas{{0, 0, 1920, 1040}, {1920, 40, 1280, 984}};
    // Half the free space on each side: (1920 - 840) / 2 = 540 and (1040 - 680) / 2 = 180.
    EXPECT_EQ(centredUnderPointer({840, 680}, areas, {10, 10}), QPoint(540, 180));
    // The area's origin is added: 1920 + (1280 - 840) / 2 = 2140 and 40 + (984 - 680) / 2 = 192.
    EXPECT_EQ(centredUnderPointer({840, 680}, areas, {2500, 500}), QPoint(2140, 192));
    // The pointer is on no display, so the last argument, the index of the primary one, decides.
    // Left out, it means the first.
    EXPECT_EQ(centredUnderPointer({840, 680}, areas, {-50, -50}, 1), QPoint(2140, 192));
    EXPECT_EQ(centredUnderPointer({840, 680}, areas, {-50, -50}), QPoint(540, 180));
    EXPECT_EQ(centredUnderPointer({840, 680}, {}, {10, 10}), std::nullopt);
}

} // namespace
} // namespace tovra::platform
