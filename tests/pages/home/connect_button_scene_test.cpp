// The connect button and the speed meter offscreen: the faces by state, the
// circles' sizes, taps ignored while busy, and the meter's width bounds.
#include "pages/common/localized_pages_scene.h"

#include <QElapsedTimer>
#include <QFont>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

struct ConnectButtonTest : LocalizedPagesScene {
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

// Every line of the face is whole, at a size that reads, and inside the
// disc's rim, in each language, with the fonts of an English and of a Chinese
// desktop (whose line is half as tall again as its size), at each size the
// page gives: from the default window's (230) up at its own size, below it a
// long English text ("Tap to disconnect") shrinks to the room the disc has
// at its height, never below its floor.
TEST_F(ConnectButtonTest, EveryLineIsWholeAtAReadableSizeInsideTheDiscsRim)
{
    struct Line {
        QString name;
        int size, floor;
    } lines[] = {{u"connectMainText"_s, 18, 14}, {u"connectHint"_s, 12, 10}};
    struct Face {
        bool connected, hasPlan, busy;
    } faces[] = {{false, true, false}, {false, false, false}, {true, true, false}, {false, true, true}};
    for (const QString& family : {u"DejaVu Sans"_s, u"Noto Sans CJK SC"_s}) {
        load(uR"(import QtQuick.Controls
                 Control { font.family: "%1"; contentItem: ConnectButton { objectName: "button" } })"_s.arg(family));
        QQuickItem* button = item(u"button"_s);
        QQuickItem* disc = item(u"connectDisc"_s);
        for (const QString& language : {u"zh"_s, u"en"_s}) {
            setLanguage(language);
            for (const double size : {196.0, 218.0, 230.0, 240.0, 300.0}) {
                button->setProperty("size", size);
                for (const Face& face : faces) {
                    button->setProperty("connected", face.connected);
                    button->setProperty("hasPlan", face.hasPlan);
                    button->setProperty("busy", face.busy);
                    const double inside = disc->width() / 2 - disc->property("border").value<QObject*>()
                                                                   ->property("width").toDouble();
                    const QPointF centre(disc->width() / 2, disc->height() / 2);
                    for (const Line& l : lines) {
                        QQuickItem* line = item(l.name);
                        SCOPED_TRACE(QString(family + u" "_s + language + u" "_s + QString::number(size) + u" "_s
                                             + line->property("text").toString()).toStdString());
                        EXPECT_EQ(line->property("font").value<QFont>().family(), family);
                        EXPECT_FALSE(line->property("truncated").toBool()) << "the line is cut";
                        // The size it is drawn at: a line shrunk to fit is
                        // narrower than at its own size by as much.
                        const double painted = line->property("contentWidth").toDouble();
                        const double drawnSize = l.size * painted / line->implicitWidth();
                        EXPECT_GE(drawnSize, l.floor - 0.5);
                        if (size >= 230 || language == u"zh"_s) {
                            EXPECT_GE(drawnSize, l.size - 0.5) << "shrunk";
                        }
                        // The text as painted, centred in its line.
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

