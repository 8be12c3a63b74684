// The connect button and the speed meter offscreen: the faces by state, the
// circles' sizes, taps ignored while busy, and the meter's width bounds.
#include "pages/tovra/brand/shell_locale.h"
#include "pages/common/pages_scene.h"
#include "support/test_locale_cell.h"
#include "views/qml_singleton.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

struct ConnectButtonTest : PagesScene {
    StateContainer state;
    pages::brand::ShellLocale locale{state, testLocaleCell()};

    ConnectButtonTest() { provideSingleton(engine, locale); }
    QString text(const QString& name) const { return item(name)->property("text").toString(); }
};

} // namespace

TEST_F(ConnectButtonTest, FacesByState)
{
    load(uR"(ConnectButton { objectName: "button"; size: 200 })"_s);
    QQuickItem* button = item(u"button"_s);
    struct Case {
        bool connected, hasPlan, busy;
        QString main, hint;
    } cases[] = {
        {false, false, false, u"未开通"_s, u"先买套餐"_s}, {false, true, false, u"未连接"_s, u"点击连接"_s},
        {true, true, false, u"已连接"_s, u"点击断开"_s},   {true, false, false, u"已连接"_s, u"点击断开"_s},
        {false, true, true, u"处理中"_s, u"请稍候"_s},     {true, true, true, u"处理中"_s, u"请稍候"_s},
    };
    for (const auto& c : cases) {
        button->setProperty("connected", c.connected);
        button->setProperty("hasPlan", c.hasPlan);
        button->setProperty("busy", c.busy);
        EXPECT_EQ(text(u"connectMainText"_s), c.main);
        EXPECT_EQ(text(u"connectHint"_s), c.hint);
    }
    EXPECT_DOUBLE_EQ(item(u"connectDisc"_s)->width(), 140);
    EXPECT_DOUBLE_EQ(item(u"connectHalo"_s)->width(), 184);
    button->setProperty("connected", false);
    EXPECT_DOUBLE_EQ(item(u"connectRing"_s)->width(), 152);
    // Connected, the ring breathes with the pulse, by at most 18: its
    // resting circle grows by its scale.
    button->setProperty("connected", true);
    button->setProperty("pulse", 1.0);
    QQuickItem* ring = item(u"connectRing"_s);
    EXPECT_DOUBLE_EQ(ring->width() * ring->scale(), 170);
    EXPECT_DOUBLE_EQ(item(u"connectHalo"_s)->opacity(), 0.21);
    button->setProperty("pulse", 0.0);
    EXPECT_DOUBLE_EQ(ring->width() * ring->scale(), 152);
    EXPECT_DOUBLE_EQ(item(u"connectHalo"_s)->opacity(), 0.07);
    EXPECT_EQ(item(u"connectDisc"_s)->property("color").value<QColor>(), QColor(0xFF17C48Bu));
}

// Every line of the face stays inside the disc's rim, in each language and
// at each size the page gives: a long English text ("Disconnected") shrinks
// to the room the disc has at its height, and the state is never cut.
TEST_F(ConnectButtonTest, EveryLineStaysInsideTheDiscsRim)
{
    load(uR"(ConnectButton { objectName: "button" })"_s);
    QQuickItem* button = item(u"button"_s);
    QQuickItem* disc = item(u"connectDisc"_s);
    struct Face {
        bool connected, hasPlan, busy;
    } faces[] = {{false, true, false}, {false, false, false}, {true, true, false}, {false, true, true}};
    for (const QString& language : {u"zh"_s, u"en"_s}) {
        state.set(testLocaleCell(), Locale{language, {}, QString()});
        for (const double size : {196.0, 240.0, 300.0}) {
            button->setProperty("size", size);
            for (const Face& face : faces) {
                button->setProperty("connected", face.connected);
                button->setProperty("hasPlan", face.hasPlan);
                button->setProperty("busy", face.busy);
                const double inside = disc->width() / 2 - disc->property("border").value<QObject*>()
                                                               ->property("width").toDouble();
                const QPointF centre(disc->width() / 2, disc->height() / 2);
                for (const QString& name : {u"connectMainText"_s, u"connectHint"_s}) {
                    QQuickItem* line = item(name);
                    SCOPED_TRACE(QString(language + u" "_s + QString::number(size) + u" "_s
                                         + line->property("text").toString()).toStdString());
                    if (name == u"connectMainText"_s) {
                        EXPECT_FALSE(line->property("truncated").toBool()) << "the state is cut";
                    }
                    // The text as painted, centred in its line.
                    const double painted = line->property("contentWidth").toDouble();
                    const QRectF drawn = line->mapRectToItem(
                        disc, QRectF((line->width() - painted) / 2, 0, painted, line->height()));
                    for (const QPointF& corner : {drawn.topLeft(), drawn.topRight(), drawn.bottomLeft(),
                                                  drawn.bottomRight()}) {
                        const QPointF d = corner - centre;
                        EXPECT_LT(std::hypot(d.x(), d.y()), inside) << "at " << corner.x() << "," << corner.y();
                    }
                }
            }
        }
    }
}

// The pulse is an endless animation: it may run only while the connected
// face shows it, or the client wakes every frame for nothing (hidden to the
// tray, say).
TEST_F(ConnectButtonTest, ThePulseRunsOnlyWhileTheConnectedFaceCanBeSeen)
{
    load(uR"(ConnectButton { objectName: "button"; size: 200; hasPlan: true })"_s);
    QQuickItem* button = item(u"button"_s);
    const auto pulseMoves = [&] {
        const double before = button->property("pulse").toDouble();
        return QTest::qWaitFor([&] { return button->property("pulse").toDouble() != before; }, 400);
    };
    struct Case {
        const char* what;
        bool connected, itemVisible, covered;
        QWindow::Visibility window;
        bool moves;
    } cases[] = {
        {"disconnected", false, true, false, QWindow::Windowed, false},
        {"connected", true, true, false, QWindow::Windowed, true},
        {"connected, window hidden", true, true, false, QWindow::Hidden, false},
        {"connected, window minimised", true, true, false, QWindow::Minimized, false},
        {"connected, shown again", true, true, false, QWindow::Windowed, true},
        {"connected, button hidden", true, false, false, QWindow::Windowed, false},
        {"connected, covered by the page", true, true, true, QWindow::Windowed, false},
        {"connected, uncovered", true, true, false, QWindow::Windowed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        button->setProperty("connected", c.connected);
        button->setVisible(c.itemVisible);
        button->setProperty("covered", c.covered);
        window.setVisibility(c.window);
        EXPECT_EQ(window.visibility(), c.window);
        EXPECT_EQ(button->property("pulsing").toBool(), c.moves);
        EXPECT_EQ(pulseMoves(), c.moves);
    }
}

// What the button makes the window draw, counted over 2 s: nothing at all
// while it does not pulse, and while it pulses a frame a step, far fewer
// than the display's sixty a second, and a full round trip keeps the pulse
// between its ends.
TEST_F(ConnectButtonTest, TheWindowDrawsNothingAtRestAndAFrameAStepWhilePulsing)
{
    load(uR"(ConnectButton { objectName: "button"; size: 200; hasPlan: true })"_s);
    QQuickItem* button = item(u"button"_s);
    const int steps = button->property("stepsPerSecond").toInt();
    ASSERT_GT(steps, 0);
    const auto framesOver2s = [&](double* lowest, double* highest) {
        QTest::qWait(300);
        QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
        *lowest = 1, *highest = 0;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 2000) {
            QTest::qWait(10);
            const double pulse = button->property("pulse").toDouble();
            *lowest = std::min(*lowest, pulse), *highest = std::max(*highest, pulse);
        }
        return int(swapped.count());
    };
    double lowest = 0, highest = 0;
    EXPECT_EQ(framesOver2s(&lowest, &highest), 0) << "a disconnected button makes the window draw";
    button->setProperty("connected", true);
    const int pulsing = framesOver2s(&lowest, &highest);
    EXPECT_GE(pulsing, steps);
    EXPECT_LE(pulsing, 2 * steps + 4);
    EXPECT_GE(lowest, 0.0);
    EXPECT_LE(highest, 1.0);
    EXPECT_GT(highest - lowest, 0.5) << "the pulse hardly moved";
    button->setProperty("connected", false);
    EXPECT_EQ(framesOver2s(&lowest, &highest), 0) << "the pulse goes on drawing after it stopped";
}

TEST_F(ConnectButtonTest, ATapWhileBusyDoesNothing)
{
    load(uR"(ConnectButton { objectName: "button"; size: 200; hasPlan: false })"_s);
    QQuickItem* button = item(u"button"_s);
    QSignalSpy taps(button, SIGNAL(tapped()));
    const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    // Without a plan the button still takes the tap: the page opens the store.
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre);
    EXPECT_EQ(taps.count(), 1);
    button->setProperty("busy", true);
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre);
    EXPECT_EQ(taps.count(), 1);
    button->setProperty("busy", false);
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre);
    EXPECT_EQ(taps.count(), 2);
}

TEST_F(ConnectButtonTest, TheSpeedMeterIsHeldBetweenItsBounds)
{
    load(uR"(SpeedMeter { objectName: "meter"; upload: "1.5KB/s" })"_s);
    QQuickItem* meter = item(u"meter"_s);
    for (const auto& [screen, width] : {std::pair{300.0, 260.0}, {400.0, 304.0}, {1920.0, 390.0}}) {
        meter->setProperty("screenWidth", screen);
        EXPECT_DOUBLE_EQ(meter->implicitWidth(), width) << screen;
    }
    EXPECT_EQ(item(u"uploadMetric"_s)->property("value").toString(), u"1.5KB/s"_s);
    EXPECT_EQ(item(u"downloadMetric"_s)->property("value").toString(), u"0B/s"_s);
}
