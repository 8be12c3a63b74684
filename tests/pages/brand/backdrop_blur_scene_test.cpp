// The blur behind the shell's cards and dialogs takes what lies behind as a
// still picture: a page that draws every frame (a connected home page's
// pulse) is taken again about once a second, not once a frame, and a page
// at rest makes the window draw nothing at all.
#include "pages/common/pages_scene.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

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
    ASSERT_EQ(item(u"blurSource"_s)->property("live").toBool(), false);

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
