#include "views/kit/chart_geometry.h"

#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace tovra;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double pi = std::numbers::pi;

void expectPoints(const QList<QPointF>& actual, const QList<QPointF>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].x(), expected[i].x(), 1e-12) << "point " << i;
        EXPECT_NEAR(actual[i].y(), expected[i].y(), 1e-12) << "point " << i;
    }
}

TEST(LineChartGeometryTest, NormalisationScalesBothAxesIntoTheUnitSquare)
{
    const struct {
        const char* name;
        QList<QPointF> points;
        QList<QPointF> normalised;
    } cases[] = {
        {"empty", {}, {}},
        {"one point", {{5, 7}}, {{0, 0}}},
        {"all zeros", {{0, 0}, {0, 0}, {0, 0}}, {{0, 0}, {0, 0}, {0, 0}}},
        {"equal y: flat at the bottom", {{0, 3}, {1, 3}, {2, 3}}, {{0, 0}, {0.5, 0}, {1, 0}}},
        {"equal x: all at the left", {{4, 1}, {4, 2}, {4, 3}}, {{0, 0}, {0, 0.5}, {0, 1}}},
        {"negative values", {{-10, -4}, {0, -2}, {10, 0}}, {{0, 0}, {0.5, 0.5}, {1, 1}}},
        {"not a number counts as the smallest", {{0, 1}, {1, nan}, {2, 3}}, {{0, 0}, {0.5, 0}, {1, 1}}},
        {"infinities too", {{0, 1}, {inf, -inf}, {2, 3}}, {{0, 0}, {0, 0}, {1, 1}}},
        {"a range wider than a double", {{-1e308, -1.5e308}, {0, 0}, {1e308, 1.5e308}}, {{0, 0}, {0.5, 0.5}, {1, 1}}},
        {"huge but close values", {{1e300, 1e300}, {2e300, 3e300}}, {{0, 0}, {1, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectPoints(normalizeLinePoints(c.points), c.normalised);
    }

    QList<QPointF> many;
    for (int i = 0; i < 100'000; ++i)
        many.append(QPointF(i, std::sin(i / 100.0) * 1e6));
    const QList<QPointF> normalised = normalizeLinePoints(many);
    ASSERT_EQ(normalised.size(), many.size());
    for (const QPointF& p : normalised) {
        ASSERT_GE(p.x(), 0);
        ASSERT_LE(p.x(), 1);
        ASSERT_GE(p.y(), 0);
        ASSERT_LE(p.y(), 1);
    }
}

TEST(LineChartGeometryTest, MorphMovesCommonPointsAndShowsNewOnesAtTheirPlace)
{
    const QList<QPointF> old{{0, 0}, {1, 1}};
    const QList<QPointF> longer{{0, 1}, {0.5, 0}, {1, 0.5}};
    expectPoints(interpolateLinePoints(old, longer, 0), {{0, 0}, {1, 1}, {1, 0.5}});
    expectPoints(interpolateLinePoints(old, longer, 0.5), {{0, 0.5}, {0.75, 0.5}, {1, 0.5}});
    expectPoints(interpolateLinePoints(old, longer, 1), longer);
    // Old points beyond the new series are dropped.
    expectPoints(interpolateLinePoints(longer, old, 0), {{0, 1}, {0.5, 0}});
    EXPECT_TRUE(interpolateLinePoints(old, {}, 0.5).isEmpty());
}

TEST(LineChartGeometryTest, PathRunsThroughMidpointsAndEndsStraight)
{
    const QSizeF box(100, 50);
    EXPECT_TRUE(linePath({}, box).isEmpty());

    // One point: a degenerate line where it lies (the path keeps no
    // zero-length piece).
    const QPainterPath one = linePath({{0, 0}}, box);
    ASSERT_GE(one.elementCount(), 1);
    EXPECT_EQ(one.boundingRect(), QRectF(0, 50, 0, 0));

    // Four points: move, two quadratic pieces to the midpoints, a line.
    const QPainterPath four = linePath({{0, 0}, {0.2, 1}, {0.6, 0}, {1, 1}}, box);
    // Qt keeps a quadratic curve as a cubic one: three elements each.
    ASSERT_EQ(four.elementCount(), 1 + 3 + 3 + 1);
    EXPECT_EQ(QPointF(four.elementAt(0)), QPointF(0, 50));
    EXPECT_EQ(QPointF(four.elementAt(3)), QPointF(40, 25)); // midpoint of p1 and p2
    EXPECT_EQ(QPointF(four.elementAt(6)), QPointF(80, 25)); // midpoint of p2 and p3
    EXPECT_EQ(QPointF(four.elementAt(7)), QPointF(100, 0));
    EXPECT_TRUE(four.elementAt(7).isLineTo());
}

TEST(LineChartGeometryTest, ShapeKeepsTheLineInTheTopSeventyPercent)
{
    const QSizeF box(200, 100);
    EXPECT_TRUE(lineChartShape({}, {}, 1, box).isEmpty());

    // One point: at the left edge, 70 % down, with the area below it.
    const LineChartShape one = lineChartShape({}, normalizeLinePoints({{3, 3}}), 1, box);
    EXPECT_EQ(one.line.boundingRect(), QRectF(0, 70, 0, 0));
    EXPECT_EQ(one.area.boundingRect(), QRectF(0, 70, 200, 34));

    // A flat series lies at 70 % of the height; the highest value touches
    // the top, and the area reaches 4 below the box.
    const LineChartShape flat = lineChartShape({}, normalizeLinePoints({{0, 5}, {1, 5}, {2, 5}}), 1, box);
    EXPECT_EQ(flat.line.boundingRect(), QRectF(0, 70, 200, 0));
    const LineChartShape ramp = lineChartShape({}, normalizeLinePoints({{0, 0}, {1, 10}}), 1, box);
    EXPECT_EQ(ramp.line.boundingRect(), QRectF(0, 0, 200, 70));
    EXPECT_EQ(ramp.area.boundingRect(), QRectF(0, 0, 200, 104));
    EXPECT_EQ(ramp.gradientStart, QPointF(100, 0));
    EXPECT_EQ(ramp.gradientEnd, QPointF(100, 104));
}

TEST(DonutChartGeometryTest, DataKeepsTheValuePlusOne)
{
    const DonutChartData zero(0, Qt::red);
    EXPECT_EQ(zero.value(), 1);
    EXPECT_EQ(zero, DonutChartData(0, Qt::red));
    EXPECT_NE(zero, DonutChartData(0, Qt::blue));
    EXPECT_NE(zero, DonutChartData(1, Qt::red));
    EXPECT_EQ(qHash(zero), qHash(DonutChartData(0, Qt::red)));
    EXPECT_EQ(QSet<DonutChartData>({zero, DonutChartData(0, Qt::red), DonutChartData(2, Qt::red)}).size(), 2);
    EXPECT_EQ(zero.toString(), QStringLiteral("DonutChartData{_value: 1.0}"));
    EXPECT_EQ(DonutChartData(1.5, Qt::red).toString(), QStringLiteral("DonutChartData{_value: 2.5}"));
    EXPECT_EQ(DonutChartData(nan, Qt::red).toString(), QStringLiteral("DonutChartData{_value: NaN}"));
}

TEST(DonutChartGeometryTest, MorphRunsOnLogarithms)
{
    const struct {
        double v;
        double log;
    } transforms[] = {{-5, 0}, {0, 0}, {0.0999, 0}, {0.1, 0}, {1, 1}, {10, 2}, {1000, 4}, {nan, 0}};
    for (const auto& c : transforms) {
        SCOPED_TRACE(c.v);
        EXPECT_NEAR(donutLogTransform(c.v), c.log, 1e-12);
    }
    EXPECT_TRUE(std::isinf(donutLogTransform(inf)));

    // 10 -> 1000 (stored) is drawn as 101 half way: 10^2 plus 1.
    const QList<DonutChartData> old{DonutChartData(9, Qt::red)};
    const QList<DonutChartData> next{DonutChartData(999, Qt::blue)};
    const QList<DonutChartData> half = interpolateDonutData(old, next, 0.5);
    ASSERT_EQ(half.size(), 1);
    EXPECT_NEAR(half[0].value(), 101, 1e-9);
    EXPECT_EQ(half[0].color(), QColor(Qt::blue));
    // At the end of a morph a value is drawn plus 2; without a morph (a
    // different number of segments) plus 1.
    EXPECT_NEAR(interpolateDonutData(old, next, 1)[0].value(), 1001, 1e-9);
    const QList<DonutChartData> two{DonutChartData(5, Qt::red), DonutChartData(7, Qt::red)};
    EXPECT_EQ(interpolateDonutData(old, two, 0.5), two);
    EXPECT_TRUE(interpolateDonutData(old, {}, 0.5).isEmpty());
    // A stored value below 0.1 has no logarithm and is drawn as 0 plus 1.
    EXPECT_EQ(interpolateDonutData({DonutChartData(-5, Qt::red)}, {DonutChartData(-5, Qt::red)}, 1)[0].value(), 1);
}

TEST(DonutChartGeometryTest, ArcsShareTheRingLessTheGaps)
{
    const QSizeF box(100, 100);
    const double stroke = 10;
    const double d = 90;
    const double gap = 2 * std::asin(stroke / d) * 1.2;

    // Two segments of 0 and 0: two equal arcs.
    const DonutShape zeros = donutShape({DonutChartData(0, Qt::red), DonutChartData(0, Qt::blue)}, box, stroke);
    EXPECT_EQ(zeros.box, QRectF(5, 5, 90, 90));
    EXPECT_NEAR(zeros.gap, gap, 1e-12);
    ASSERT_EQ(zeros.arcs.size(), 2);
    EXPECT_NEAR(zeros.arcs[0].sweep, pi - gap, 1e-12);
    EXPECT_NEAR(zeros.arcs[1].sweep, pi - gap, 1e-12);
    EXPECT_NEAR(zeros.arcs[0].startAngle, gap / 2 - pi / 2, 1e-12);
    EXPECT_NEAR(zeros.arcs[1].startAngle, gap / 2 - pi / 2 + pi, 1e-12);
    EXPECT_EQ(zeros.arcs[1].color, QColor(Qt::blue));

    // One segment: 2π less one gap, leaving that gap at the top.
    const DonutShape single = donutShape({DonutChartData(42, Qt::red)}, box, stroke);
    ASSERT_EQ(single.arcs.size(), 1);
    EXPECT_NEAR(single.arcs[0].sweep, 2 * pi - gap, 1e-12);

    // A wide canvas centres the ring on its smaller side.
    EXPECT_EQ(donutShape({DonutChartData(1, Qt::red)}, QSizeF(300, 100), stroke).box, QRectF(105, 5, 90, 90));
}

TEST(DonutChartGeometryTest, BadValuesAndCanvasesDrawNothingOrOnlyWhatCounts)
{
    const QSizeF box(100, 100);
    const auto arcs = [&](QList<double> values, QSizeF size = QSizeF(100, 100), double stroke = 10) {
        QList<DonutChartData> data;
        for (double v : values)
            data.append(DonutChartData(v, Qt::red));
        return donutShape(data, size, stroke).arcs;
    };
    EXPECT_TRUE(arcs({}).isEmpty());
    // Stored values -1 and -2: no positive total.
    EXPECT_TRUE(arcs({-2, -3}).isEmpty());
    // Not a number spoils the total.
    EXPECT_TRUE(arcs({1, nan}).isEmpty());
    EXPECT_TRUE(arcs({1, inf}).isEmpty());
    // A segment below zero is skipped; the others keep their shares.
    const QList<DonutArc> mixed = arcs({9, -5, 9});
    ASSERT_EQ(mixed.size(), 2);
    EXPECT_GT(mixed[0].sweep, 0);
    // Values whose sum is beyond a double still share the ring.
    const QList<DonutArc> huge = arcs({1e308, 1e308, 1e308});
    ASSERT_EQ(huge.size(), 3);
    EXPECT_NEAR(huge[0].sweep, huge[2].sweep, 1e-12);
    // A canvas too small for a ring, or no stroke, draws nothing.
    EXPECT_TRUE(arcs({1, 2}, QSizeF(10, 10)).isEmpty());
    EXPECT_TRUE(arcs({1, 2}, QSizeF(0, 0)).isEmpty());
    EXPECT_TRUE(arcs({1, 2}, QSizeF(-5, 100)).isEmpty());
    EXPECT_TRUE(arcs({1, 2}, box, 0).isEmpty());
    // So many segments that the gaps take the whole ring: nothing.
    EXPECT_TRUE(arcs(QList<double>(200, 1.0)).isEmpty());
    // Many small segments that fit: every one drawn, in order, no overlap.
    const QList<DonutArc> many = arcs(QList<double>(20, 1.0), QSizeF(1000, 1000));
    ASSERT_EQ(many.size(), 20);
    for (qsizetype i = 1; i < many.size(); ++i)
        EXPECT_GT(many[i].startAngle, many[i - 1].startAngle + many[i - 1].sweep);
    EXPECT_LT(many.last().startAngle + many.last().sweep, 3 * pi / 2);
}

} // namespace
