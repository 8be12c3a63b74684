/*
 * Checks the geometry and the motion of a segmented control without creating any window. A layout
 * is computed from the segment count, the label size and the width limits, and the later tests
 * take segment rectangles, pointer hits and thumb positions from it. The slide tests feed those
 * thumb rectangles to a stateful stepper, and the spring tests check the curve and the running
 * time separately.
 */
#include "views/kit/segmented_control_layout.h"
#include "views/kit/spring_simulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tovra;

namespace {

constexpr double infinite = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Sets the smallest and largest width to the same value, which leaves the layout no choice of
// width.
SegmentConstraints tight(double width)
{
    SegmentConstraints c;
    c.minWidth = c.maxWidth = width;
    return c;
}

TEST(SegmentedLayoutTest, SegmentsShareTheWidthAndKeepTheirLabelRoom)
{
    struct Case {
        const char* name;
        int count;
        double widest;
        double tallest;
        SegmentConstraints constraints;
        double segmentWidth;
        QSizeF size;
    };
    // The total width is the segments plus one pixel for each separator. Three labels of 40 give
    // segments of 60 and 3 * 60 + 2 = 182; a box of 302 gives (302 - 2) / 3 = 100. A box of 1
    // would give a negative share, so the segment width stops at 0. A label width that is not a
    // number counts as no label: 2 * 20 + 1 = 41. The height is at least 28.
    const Case cases[] = {
        {"natural width: widest label plus 20", 3, 40, 16, {}, 60, QSizeF(182, 28)},
        {"tall labels set the height", 2, 10, 40, {}, 30, QSizeF(61, 40)},
        {"a wide box spreads the segments", 3, 40, 16, tight(302), 100, QSizeF(302, 28)},
        {"a narrow box squeezes them", 3, 40, 16, tight(32), 10, QSizeF(32, 28)},
        {"one segment has no separator", 1, 0, 0, {}, 20, QSizeF(20, 28)},
        {"no segments", 0, 0, 0, {}, 20, QSizeF(0, 28)},
        {"a box too narrow for the separators", 3, 40, 16, tight(1), 0, QSizeF(1, 28)},
        {"a label width that is not a number", 2, notANumber, 16, {}, 20, QSizeF(41, 28)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SegmentedLayout layout = layoutSegments(c.count, c.widest, c.tallest, c.constraints);
        EXPECT_DOUBLE_EQ(layout.segmentWidth, c.segmentWidth);
        EXPECT_EQ(layout.size, c.size);
        EXPECT_DOUBLE_EQ(layout.childHeight, std::max(28.0, c.tallest));
    }
    // The natural size is what an unconstrained layout takes.
    EXPECT_EQ(intrinsicSegmentedSize(3, 40, 16), QSizeF(182, 28));
    EXPECT_EQ(intrinsicSegmentedSize(0, 40, 16), QSizeF(0, 28));
}

TEST(SegmentedLayoutTest, PointerPositionsMapToTheNearestSegment)
{
    // Three segments 60 wide at 0, 61 and 122.
    const SegmentedLayout layout = layoutSegments(3, 40, 16, {});
    EXPECT_EQ(layout.segmentRect(1), QRectF(61, 0, 60, 28));
    // Only indexes 0 to 2 exist here, and one outside gives an empty rectangle.
    EXPECT_EQ(layout.segmentRect(3), QRectF());
    EXPECT_EQ(layout.segmentRect(-1), QRectF());
    // A separator is split at its middle: between 60 and 61 the point 60.5 already belongs to the
    // right-hand segment. Positions beyond either end go to the outermost segment, and one that is
    // not a number ends at the last index.
    const struct {
        double x;
        int index;
    } cases[] = {{-500, 0},  {0, 0},   {60, 0},   {60.5, 1},     {61, 1},        {121, 1},
                 {121.5, 2}, {181, 2}, {5000, 2}, {infinite, 2}, {notANumber, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(layout.closestSegmentIndex(c.x), c.index);
    }
    // With no segments there is nothing to be nearest, and -1 says so.
    EXPECT_EQ(layoutSegments(0, 0, 0, {}).closestSegmentIndex(10), -1);
}

TEST(SegmentedLayoutTest, LocationsAndDisplayOrderMirrorInRightToLeftText)
{
    using L = SegmentLocation;
    // In right-to-left text the display index is count - 1 - index, so index 0 of 3 is shown at
    // place 2. The location follows the displayed place, and a lone segment counts as leftmost in
    // both directions.
    const struct {
        int index;
        int count;
        bool rtl;
        L location;
        int display;
    } cases[] = {
        {0, 3, false, L::leftmost, 0}, {1, 3, false, L::inbetween, 1}, {2, 3, false, L::rightmost, 2},
        {0, 3, true, L::rightmost, 2}, {1, 3, true, L::inbetween, 1},  {2, 3, true, L::leftmost, 0},
        {0, 1, false, L::leftmost, 0}, {0, 1, true, L::leftmost, 0},   {1, 2, true, L::leftmost, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << "/" << c.count << (c.rtl ? " rtl" : " ltr"));
        EXPECT_EQ(segmentLocation(c.index, c.count, c.rtl), c.location);
        EXPECT_EQ(displayIndex(c.index, c.count, c.rtl), c.display);
    }
}

TEST(SegmentedLayoutTest, ThumbRestsOneWiderThanItsSegmentAndScalesTowardTheOuterEdges)
{
    const SegmentedLayout layout = layoutSegments(3, 40, 16, {});
    // The thumb reaches one pixel past its segment on each side: the segment from 0 to 60 gives a
    // thumb from -1 to 61, which is 62 wide.
    EXPECT_EQ(layout.thumbTarget(0), QRectF(-1, 0, 62, 28));
    EXPECT_EQ(layout.thumbTarget(2), QRectF(121, 0, 62, 28));

    // At 0.95 the thumb is 62 * 0.95 = 58.9 wide and 28 * 0.95 = 26.6 high, so its top lies at (28
    // - 26.6) / 2 = 0.7. The last thumb ends at 183, and keeping that edge puts its left at 183 -
    // 58.9 = 124.1.
    const struct {
        int display;
        QRectF scaled;
    } cases[] = {
        {0, QRectF(-1, 0.7, 58.9, 26.6)},    // keeps its left edge
        {1, QRectF(61.55, 0.7, 58.9, 26.6)}, // stays centred
        {2, QRectF(124.1, 0.7, 58.9, 26.6)}, // keeps its right edge
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display);
        const QRectF scaled = layout.scaledThumb(layout.thumbTarget(c.display), c.display, 0.95);
        EXPECT_NEAR(scaled.left(), c.scaled.left(), 1e-9);
        EXPECT_NEAR(scaled.top(), c.scaled.top(), 1e-9);
        EXPECT_NEAR(scaled.width(), c.scaled.width(), 1e-9);
        EXPECT_NEAR(scaled.height(), c.scaled.height(), 1e-9);
        EXPECT_EQ(layout.scaledThumb(layout.thumbTarget(c.display), c.display, 1), layout.thumbTarget(c.display));
    }

    // Kept inside the first and last segment plus the inset, at full height.
    EXPECT_EQ(layout.moveThumbRectInBound(QRectF(-40, 5, 300, 3)), QRectF(-1, 0, 184, 28));
    // Already between -1 and 183 and at full height, so it comes back unchanged.
    EXPECT_EQ(layout.moveThumbRectInBound(QRectF(30, 0, 40, 28)), QRectF(30, 0, 40, 28));
    EXPECT_EQ(layout.moveThumbRectInBound(std::nullopt), std::nullopt);
}

TEST(SegmentedLayoutTest, DraggedTooFarOnlyBeyondFiftyPixelsOutside)
{
    const QSizeF size(180, 28);
    // The distance is a straight line from the nearest point of the box, and exactly 50 is still
    // near enough. The point (220, 60) is 40 to the right and 32 below, each less than 50, but
    // about 51.2 away together. At (210, 60) the distance is about 43.9. A coordinate that is not
    // a number does not count as too far.
    const struct {
        QPointF p;
        bool tooFar;
    } cases[] = {
        {{90, 14}, false},  {{0, 0}, false},           {{230, 14}, false},      {{230.1, 14}, true},
        {{-51, 14}, true},  {{90, 78}, false},         {{90, -50.5}, true},     {{220, 60}, true},
        {{210, 60}, false}, {{notANumber, 14}, false}, {{-infinite, 14}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x() << "," << c.p.y());
        EXPECT_EQ(hasDraggedTooFar(size, c.p), c.tooFar);
    }
}

TEST(ThumbSlideTest, SlidesFromWhereTheThumbWasAndRetargetsWithoutRestarting)
{
    SegmentedLayout layout = layoutSegments(3, 40, 16, {});
    const QRectF first = layout.thumbTarget(0);
    const QRectF third = layout.thumbTarget(2);
    // Keeps the thumb's last position between steps, so the order of the calls below is part of
    // the test.
    ThumbSlide slide;

    // The first frame shows the thumb at its target.
    EXPECT_EQ(slide.step(layout, first, false, 0), first);
    // A slide to the third segment starts from the first.
    slide.restart();
    EXPECT_EQ(slide.step(layout, third, true, 0), first);
    // Half way from the first thumb's left of -1 to the third's 121 is 60.
    EXPECT_EQ(slide.step(layout, third, true, 0.5), QRectF(60, 0, 62, 28));
    // The target moves half way (a segment was added): the thumb goes on from
    // where it is and spends the rest of the run on the new way.
    layout = layoutSegments(4, 40, 16, {});
    const QRectF moved = layout.thumbTarget(3);
    EXPECT_EQ(moved, QRectF(182, 0, 62, 28));
    EXPECT_EQ(slide.step(layout, moved, true, 0.5), QRectF(60, 0, 62, 28));
    // The new way starts at 60 with half of the run left. Progress 0.75 is half of that remainder,
    // so the left edge is half way from 60 to 182, at 121.
    EXPECT_EQ(slide.step(layout, moved, true, 0.75), QRectF(121, 0, 62, 28));
    EXPECT_EQ(slide.step(layout, moved, true, 1), moved);
    // Once the run is over the thumb sits on its target.
    EXPECT_EQ(slide.step(layout, moved, false, 1), moved);

    // Nothing selected forgets the thumb: the next one appears at its target.
    EXPECT_EQ(slide.step(layout, std::nullopt, true, 0.3), std::nullopt);
    EXPECT_EQ(slide.current(), std::nullopt);
    slide.restart();
    // Even with a run under way at 0.3 there is no earlier position to slide from, so the target
    // is returned at once.
    EXPECT_EQ(slide.step(layout, first, true, 0.3), first);
}

TEST(SpringSimulationTest, ThumbSpringRisesToOneWithoutOvershootAndSettles)
{
    const SpringSimulation spring = thumbSpringSimulation();
    EXPECT_NEAR(spring.x(0), 0, 1e-12);
    EXPECT_NEAR(spring.dx(0), 0, 1e-9);
    double previous = 0;
    // Sampled each millisecond: the value may never fall back and never pass 1.
    for (int ms = 1; ms <= 700; ++ms) {
        const double x = spring.x(ms / 1000.0);
        ASSERT_GE(x, previous) << ms;
        ASSERT_LE(x, 1) << ms;
        previous = x;
    }
    const int settle = thumbSpringMilliseconds();
    EXPECT_GT(settle, 400);
    EXPECT_LT(settle, 700);
    // Together with the next check this pins the settling time to the first whole millisecond at
    // which the spring counts as done.
    EXPECT_TRUE(spring.isDone(settle / 1000.0));
    EXPECT_FALSE(spring.isDone((settle - 1) / 1000.0));
    const QEasingCurve curve = thumbSpringCurve();
    // Both ends must be exact, although the spring itself only comes close to 1 by the time it
    // settles.
    EXPECT_EQ(curve.valueForProgress(0), 0);
    EXPECT_EQ(curve.valueForProgress(1), 1);
    // The curve's progress runs over the settling time, so 0.5 stands for settle / 2 milliseconds,
    // which is settle / 2000 seconds.
    EXPECT_NEAR(curve.valueForProgress(0.5), spring.x(settle / 2000.0), 1e-12);

    // The CSS ease curve: slow start, fast middle, gentle end.
    const QEasingCurve ease = cssEaseCurve();
    EXPECT_NEAR(ease.valueForProgress(0.5), 0.8024, 1e-3);
}

TEST(SpringSimulationTest, OtherDampingsMoveFromStartToEnd)
{
    // The values are mass, stiffness and damping. Critical damping is 2 * sqrt(mass * stiffness):
    // 20 for the first two rows, where 30 lies above it, and about 28.3 for the third, where 4
    // lies well below.
    const struct {
        const char* name;
        SpringDescription spring;
    } cases[] = {
        {"critical", {1, 100, 20}},
        {"overdamped", {1, 100, 30}},
        {"underdamped", {2, 100, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs from 10 to 30 with a starting speed of 5, so a mix-up of start, end and speed
        // shows.
        const SpringSimulation s(c.spring, 10, 30, 5);
        EXPECT_NEAR(s.x(0), 10, 1e-9);
        EXPECT_NEAR(s.dx(0), 5, 1e-9);
        // The derivative agrees with the position.
        EXPECT_NEAR(s.dx(0.1), (s.x(0.1 + 1e-6) - s.x(0.1 - 1e-6)) / 2e-6, 1e-3);
        EXPECT_NEAR(s.x(30), 30, 1e-3);
        // The search returns 60000 when it gives up, so a smaller number means that the spring
        // really settled.
        EXPECT_LT(s.settleMilliseconds(), 60'000);
    }
    // An underdamped spring overshoots.
    const SpringSimulation bouncy({1, 100, 2}, 0, 1, 0);
    // With damping 2 against a critical 20 the spring swings with a half period of about 0.32
    // seconds, so 0.3 is close to its first peak.
    EXPECT_GT(bouncy.x(0.3), 1);
    // Without damping it never settles; the search gives up.
    EXPECT_EQ(SpringSimulation({1, 100, 0}, 0, 1, 0).settleMilliseconds(), 60'000);
}

} // namespace
