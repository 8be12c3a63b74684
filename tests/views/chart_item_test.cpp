#include "quick_scene.h"
#include "support/log_capture.h"
#include "views/kit/donut_chart.h"
#include "views/kit/line_chart.h"

#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tovra {
void PrintTo(const DonutChartData& data, std::ostream* out)
{
    *out << data.toString().toStdString() << " " << data.color().name().toStdString();
}
} // namespace tovra

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// A rising line in 200 x 100 and a ring of two equal halves in 100 x 100.
const QByteArray kChartScene = R"(
import QtQuick
import Tovra.Views
Item {
    Rectangle { anchors.fill: parent; color: "white" }
    LineChart {
        objectName: "line"
        width: 200; height: 100
        color: "#0000ff"
        points: [Qt.point(0, 0), Qt.point(1, 10)]
    }
    DonutChart {
        objectName: "donut"
        x: 200; width: 100; height: 100
        segments: [{ value: 0, color: "#ff0000" }, { value: 0, color: "#00ff00" }]
    }
}
)";

class ChartItemTest : public QuickScene {
protected:
    void load()
    {
        loadScene(kChartScene, 300, 120);
        line = root->findChild<LineChart*>(u"line"_s);
        donut = root->findChild<DonutChart*>(u"donut"_s);
        ASSERT_TRUE(line);
        ASSERT_TRUE(donut);
    }

    LineChart* line = nullptr;
    DonutChart* donut = nullptr;
};

bool near(QColor actual, QColor expected, int tolerance = 40)
{
    return std::abs(actual.red() - expected.red()) <= tolerance
           && std::abs(actual.green() - expected.green()) <= tolerance
           && std::abs(actual.blue() - expected.blue()) <= tolerance;
}

TEST_F(ChartItemTest, BothChartsPaintWithoutWarnings)
{
    LogCapture warnings(LogCapture::What::warnings);
    load();
    const QImage shot = window.grabWindow();
    ASSERT_FALSE(shot.isNull());
    // The line runs from 70 % down at the left to the top at the right.
    EXPECT_TRUE(near(shot.pixel(100, 35), QColor(0, 0, 255), 90)) << QColor(shot.pixel(100, 35)).name().toStdString();
    // Above it nothing, below it the faint blue of the area.
    EXPECT_EQ(QColor(shot.pixel(20, 10)), QColor(Qt::white));
    const QColor area(shot.pixel(150, 90));
    EXPECT_LT(area.red(), 250);
    EXPECT_EQ(area.blue(), 255);
    // The ring: the first half clockwise from the top (right side), the second
    // on the left; its centre stays empty.
    EXPECT_TRUE(near(shot.pixel(295, 50), QColor(255, 0, 0))) << QColor(shot.pixel(295, 50)).name().toStdString();
    EXPECT_TRUE(near(shot.pixel(205, 50), QColor(0, 255, 0))) << QColor(shot.pixel(205, 50)).name().toStdString();
    EXPECT_EQ(QColor(shot.pixel(250, 50)), QColor(Qt::white));
    EXPECT_TRUE(warnings.lines.isEmpty()) << warnings.lines.join(u'\n').toStdString();

    const QString shots = qEnvironmentVariable("TOVRA_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        ASSERT_TRUE(QDir().mkpath(shots));
        EXPECT_TRUE(shot.save(QDir(shots).filePath(u"charts.png"_s)));
    }
}

TEST_F(ChartItemTest, EveryNewListRestartsTheMorph)
{
    load();
    // The first series and set show at once.
    EXPECT_EQ(line->progress(), 0);
    EXPECT_EQ(donut->progress(), 0);
    // The first set is its own old set, so it is drawn interpolated: plus 2.
    EXPECT_EQ(donut->drawnData(), (QList<DonutChartData>{DonutChartData(1, Qt::red), DonutChartData(1, Qt::green)}));

    // Without a duration the new series shows at once.
    line->setPoints({QPointF(0, 1), QPointF(1, 0)});
    EXPECT_EQ(line->progress(), 1);
    line->setDuration(200);
    QSignalSpy lineSteps(line, &LineChart::progressChanged);
    line->setPoints(line->points()); // equal contents, a new list
    EXPECT_EQ(line->progress(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return line->progress() == 1; }, 20000));
    EXPECT_GT(lineSteps.count(), 2);

    // 0 -> 99 (stored 1 -> 100) passes 10 half way: the morph runs on logarithms.
    QList<double> seen;
    QObject::connect(donut, &DonutChart::progressChanged, [&] { seen.append(donut->drawnData().first().value()); });
    donut->setSegments({QVariantMap{{u"value"_s, 99}, {u"color"_s, QColor(Qt::red)}},
                        QVariantMap{{u"value"_s, 0}, {u"color"_s, QColor(Qt::green)}}});
    EXPECT_EQ(donut->progress(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return donut->progress() == 1; }, 20000));
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_NEAR(seen.last(), 101, 1e-9); // plus 2 once interpolated
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](double v) { return v > 5 && v < 20; }));

    // A set of another length is drawn as given, plus 1.
    donut->setSegments({QVariantMap{{u"value"_s, 3}, {u"color"_s, QColor(Qt::red)}}});
    EXPECT_EQ(donut->drawnData(), (QList<DonutChartData>{DonutChartData(3, Qt::red)}));
}

TEST_F(ChartItemTest, MalformedEntriesPaintNothingWrongAndWarnNothing)
{
    LogCapture warnings(LogCapture::What::warnings);
    load();
    line->setPoints({u"junk"_s, QVariantMap{{u"x"_s, u"a"_s}}, QVariant(),
                     QVariantMap{{u"x"_s, 1e308}, {u"y"_s, -1e308}},
                     QPointF(std::numeric_limits<double>::infinity(), 2)});
    donut->setSegments({u"junk"_s, QVariantMap{{u"value"_s, u"many"_s}}, QVariant(), 7});
    EXPECT_EQ(donutDataFromVariant(donut->segments()).size(), 4);
    EXPECT_FALSE(window.grabWindow().isNull());
    donut->setSegments({QVariantMap{{u"value"_s, -1e308}, {u"color"_s, u"not a colour"_s}}});
    line->setPoints({});
    donut->setStrokeWidth(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(donut->strokeWidth(), 0);
    EXPECT_FALSE(window.grabWindow().isNull());
    EXPECT_TRUE(warnings.lines.isEmpty()) << warnings.lines.join(u'\n').toStdString();

    const QList<QPointF> points = linePointsFromVariant(
        {QPointF(1, 2), QVariantMap{{u"x"_s, 3}, {u"y"_s, 4}}, QVariantMap{{u"x"_s, 5}}, u"junk"_s});
    ASSERT_EQ(points.size(), 4);
    EXPECT_EQ(points[0], QPointF(1, 2));
    EXPECT_EQ(points[1], QPointF(3, 4));
    EXPECT_TRUE(std::isnan(points[2].y()));
    EXPECT_TRUE(std::isnan(points[3].x()));
}

} // namespace
