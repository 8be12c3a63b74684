// The blur behind the shell's cards and dialogs takes what lies behind as a
// still picture: a page that draws every frame (a connected home page's
// pulse) is taken again about once a second, not once a frame, and a page
// at rest makes the window draw nothing at all. The card does not wait for
// its picture: it is drawn first, and the picture joins it once made.
#include "pages/common/pages_scene.h"
#include "pages/tovra/brand/backdrop_picture.h"
#include "views/status_manager.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

using namespace tovra::test;
using tovra::pages::brand::BackdropPicture;
using namespace Qt::StringLiterals;

namespace {

// A 200 x 120 card at (x, y) blurring `page` with `sigma`, its blur in a
// loader ("cardLoader") that is off until the test turns it on, as a dialog
// comes while the window is shown; closes the scene's root item.
QString cardOver(int sigma, int x, int y)
{
    return uR"(
        Item {
            id: card
            property Item source: page
            property real sigma: %1
            property real radius: 16
            x: %2
            y: %3
            width: 200
            height: 120
            Loader {
                objectName: "cardLoader"
                anchors.fill: parent
                active: false
                sourceComponent: ShellBlurEffect { target: card }
            }
        }
    })"_s.arg(sigma).arg(x).arg(y);
}

struct BackdropBlurTest : PagesScene {
    int taken() const { return item(u"blur"_s)->property("taken").toInt(); }
    // The frames the window draws over `ms` milliseconds.
    int framesOver(int ms)
    {
        QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
        QTest::qWait(ms);
        return int(swapped.count());
    }
};

} // namespace

TEST_F(BackdropBlurTest, AMovingPageIsTakenAboutOnceASecondAndAPageAtRestDrawsNothing)
{
    load(uR"(Item {
        Item {
            id: page
            anchors.fill: parent
            Rectangle {
                width: 40
                height: 40
                color: "green"
                NumberAnimation on x {
                    id: moving
                    objectName: "moving"
                    from: 0
                    to: 300
                    duration: 500
                    loops: Animation.Infinite
                }
            }
        }
        Item {
            id: card
            objectName: "card"
            property Item source: page
            property real sigma: 12
            property real radius: 8
            x: 100
            y: 80
            width: 200
            height: 120
            ShellBlurEffect { objectName: "blur"; anchors.fill: parent; target: card }
        }
    })"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return item(u"blurSource"_s)->property("shown").toBool(); }));

    // The page draws a frame after frame for 2.5 s: the picture follows it,
    // but about once a second.
    const int before = taken();
    const int moved = framesOver(2500);
    EXPECT_GT(moved, 20) << "the page did not move";
    EXPECT_GE(taken() - before, 1);
    EXPECT_LE(taken() - before, 4) << "taken again on " << moved << " frames";

    // At rest the last change is taken once more, and then nothing draws.
    root->findChild<QObject*>(u"moving"_s)->setProperty("running", false);
    QTest::qWait(1500);
    const int rested = taken();
    EXPECT_EQ(framesOver(2000), 0);
    EXPECT_EQ(taken(), rested);

    // A card that moves shows what lies behind its new place at once.
    item(u"card"_s)->setX(120);
    EXPECT_EQ(taken(), rested + 1);
}

TEST_F(BackdropBlurTest, TheCardIsDrawnBeforeItsPictureWhichShowsThePageBehindBlurred)
{
    load(uR"(Item {
        Row {
            id: page
            anchors.fill: parent
            Rectangle { width: 200; height: 300; color: "black" }
            Rectangle { width: 200; height: 300; color: "white" }
        }
    )"_s + cardOver(6, 192, 80));
    // The card comes while the window is shown, as a dialog does; by the
    // time its picture is handed over, a frame with the card was drawn.
    std::atomic<int> swapped = 0;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { ++swapped; }, Qt::DirectConnection);
    item(u"cardLoader"_s)->setProperty("active", true);
    auto* picture = qobject_cast<BackdropPicture*>(item(u"blurSource"_s));
    ASSERT_TRUE(picture);
    EXPECT_FALSE(picture->shown());
    int framesBeforePicture = -1;
    QObject::connect(picture, &BackdropPicture::pictureChanged, picture, [&] {
        if (framesBeforePicture < 0)
            framesBeforePicture = swapped;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return picture->shown() && !picture->busy(); }));
    EXPECT_GE(framesBeforePicture, 1);

    const QImage shot = window.grabWindow();
    const auto grey = [&](int x, int y) { return qRed(shot.pixel(x, y)); };
    // Under the card the edge of the page is spread out, evenly on both
    // sides; beyond two sigmas from it, and outside the card, the page is
    // as it is.
    EXPECT_NEAR(grey(199, 140) + grey(200, 140), 255, 4);
    EXPECT_GT(grey(199, 140), 60);
    EXPECT_LT(grey(200, 140), 195);
    EXPECT_EQ(grey(230, 140), 255);
    EXPECT_EQ(grey(199, 60), 0);
    EXPECT_EQ(grey(200, 60), 255);
    // Seven pixels left of the edge the blur brings some white in; in the
    // rounded corner above, cut away, the page shows unblurred.
    EXPECT_GT(grey(193, 140), 10);
    EXPECT_EQ(shot.pixel(193, 81), 0xff000000);
}

TEST_F(BackdropBlurTest, ACardClosedWhileItsPictureIsMadeLetsItGo)
{
    load(uR"(Item {
        Rectangle { id: page; anchors.fill: parent; color: "navy" }
    )"_s + cardOver(12, 40, 40));
    QQuickItem* loader = item(u"cardLoader"_s);
    // Closed at once, then once the grab is asked for, then a frame later
    // (the grab or the blur under way): each time the window goes on
    // drawing, and a card shown again still gets its picture.
    for (int step = 0; step < 3; ++step) {
        loader->setProperty("active", true);
        auto* picture = qobject_cast<BackdropPicture*>(item(u"blurSource"_s));
        ASSERT_TRUE(picture);
        if (step == 1) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return picture->busy(); }));
        } else if (step == 2) {
            QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
            ASSERT_TRUE(QTest::qWaitFor([&] { return picture->busy() && !swapped.isEmpty(); }));
        }
        loader->setProperty("active", false);
        QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
        window.contentItem()->update();
        ASSERT_TRUE(swapped.wait());
    }
    loader->setProperty("active", true);
    auto* picture = qobject_cast<BackdropPicture*>(item(u"blurSource"_s));
    ASSERT_TRUE(picture);
    EXPECT_TRUE(QTest::qWaitFor([&] { return picture->shown(); }));
}

// The dark toast frosts what lies under the place it takes, though the
// message layer puts the card there only after it was made (aligned to the
// right once it has its width): under its top band the page's thin stripes,
// as sharp as text, are spread into one grey.
TEST_F(BackdropBlurTest, TheDarkToastBlursThePageUnderItsPlace)
{
    loadScene(R"(
        import QtQuick
        import Tovra.Pages
        import Tovra.Views
        StatusManager {
            dark: true
            Row {
                id: page
                anchors.fill: parent
                layer.enabled: true
                Repeater {
                    model: 380
                    Rectangle { width: 2; height: 620; color: index % 2 ? "white" : "black" }
                }
            }
            backdrop: Component {
                Item {
                    id: glass
                    property Item source: page
                    property real sigma: 12
                    property real radius: 0
                    readonly property bool active: true
                    readonly property bool still: true
                    ShellBlurEffect { anchors.fill: parent; target: glass }
                }
            }
        }
    )",
              760, 620);
    auto* manager = root->property("manager").value<tovra::StatusManagerState*>();
    ASSERT_TRUE(manager);
    manager->message(u"hello"_s, std::nullopt);
    QQuickItem* card = nullptr;
    BackdropPicture* picture = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        card = item(u"notifierCard"_s);
        picture = card ? qobject_cast<BackdropPicture*>(findItem(card, u"blurSource"_s)) : nullptr;
        return picture && tovra::test::shownInFull(card) && picture->shown() && !picture->busy();
    }));
    ASSERT_TRUE(card->property("frosted").toBool());
    // The stripes spread out are their mean grey, seen through the card's
    // translucent fill.
    const QColor fill = card->property("color").value<QColor>();
    const double expected = fill.alphaF() * fill.red() + (1 - fill.alphaF()) * 127.5;
    const QImage shot = window.grabWindow();
    int lowest = 255;
    int highest = 0;
    double sum = 0;
    int count = 0;
    for (qreal x = 60; x < 200; ++x)
        for (qreal y = 4; y < 10; ++y) {
            const int grey = qRed(shot.pixel(card->mapToScene(QPointF(x, y)).toPoint()));
            lowest = std::min(lowest, grey);
            highest = std::max(highest, grey);
            sum += grey;
            ++count;
        }
    EXPECT_LT(highest - lowest, 12) << "the page reads sharp through the card";
    EXPECT_NEAR(sum / count, expected, 8) << "the card shows something else than the page under it";
}
