// The warm-up under the shell's views draws its scraps one step at a time,
// each for swapped frames of the window, unseen under the opaque view above
// it, and leaves nothing in the scene once done. (The tests draw with the
// software renderer, where it does not run unless asked to.)
#include "pages/common/pages_scene.h"

#include <QQmlListReference>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// The warm-up (asked to run when `wanted`) under an opaque cover, as under
// the boot or sign-in view.
QString underCover(bool wanted)
{
    return uR"(Item {
        RenderWarmUp {
            objectName: "warmUp"
            shaders: true
            wanted: %1
        }
        Rectangle {
            objectName: "cover"
            anchors.fill: parent
            color: "#123456"
        }
    })"_s.arg(wanted ? u"true"_s : u"false"_s);
}

struct RenderWarmUpTest : PagesScene {
    QQuickItem* warmUp() const { return item(u"warmUp"_s); }
    int step() const { return warmUp()->property("step").toInt(); }
    int steps() const { return int(QQmlListReference(warmUp(), "steps").count()); }
    // What the warm-up's step holds in the scene now.
    int itemsHeld() const
    {
        int count = 0;
        const std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
            for (QQuickItem* child : at->childItems()) {
                ++count;
                walk(child);
            }
        };
        walk(item(u"warmUpStep"_s));
        return count;
    }
};

} // namespace

TEST_F(RenderWarmUpTest, EachStepIsDrawnUnseenAndNothingIsLeftOnceDone)
{
    load(underCover(true));
    ASSERT_GT(steps(), 0);
    QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
    // Per step: the frames swapped while it was shown, and whether anything
    // of it was seen.
    std::vector<int> framesOfStep;
    int last = -1;
    qsizetype swapsAtStep = 0;
    bool seen = false;
    const QColor cover(u"#123456"_s);
    while (step() < steps() && framesOfStep.size() <= size_t(steps()) + 1) {
        if (step() != last) {
            if (last >= 0)
                framesOfStep.push_back(int(swapped.count() - swapsAtStep));
            last = step();
            swapsAtStep = swapped.count();
            if (last >= 0 && last < steps()) {
                EXPECT_GT(itemsHeld(), 0) << "step " << last << " holds nothing to draw";
                const QImage shown = window.grabWindow();
                for (int y = 0; y < shown.height() && !seen; y += 3)
                    for (int x = 0; x < shown.width() && !seen; x += 3)
                        seen = shown.pixelColor(x, y) != cover;
            }
        }
        if (!QTest::qWaitFor([&] { return step() != last; }, 5000))
            break;
    }
    framesOfStep.push_back(int(swapped.count() - swapsAtStep));
    ASSERT_EQ(step(), steps()) << "the warm-up stopped at step " << step();
    ASSERT_EQ(framesOfStep.size(), size_t(steps()));
    for (int i = 0; i < steps(); ++i)
        EXPECT_GE(framesOfStep[size_t(i)], 2) << "step " << i << " was drawn in too few frames";
    EXPECT_FALSE(seen) << "the warm-up showed through its cover";
    EXPECT_TRUE(warmUp()->property("done").toBool());
    EXPECT_EQ(itemsHeld(), 0);
    // Once the frame that takes its last step away is drawn, it asks for
    // no more.
    QTest::qWait(300);
    swapped.clear();
    QTest::qWait(300);
    EXPECT_EQ(swapped.count(), 0);
}

TEST_F(RenderWarmUpTest, NotWantedItDrawsNothing)
{
    load(underCover(false));
    QTest::qWait(300);
    EXPECT_EQ(step(), -1);
    EXPECT_EQ(itemsHeld(), 0);
}

TEST_F(RenderWarmUpTest, TurnedOffMidwayItTakesItsStepAwayAndDrawsNoOther)
{
    load(underCover(true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return step() >= 1; }, 5000));
    ASSERT_GT(itemsHeld(), 0);
    warmUp()->setProperty("wanted", false);
    const int at = step();
    EXPECT_EQ(itemsHeld(), 0);
    QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
    QTest::qWait(300);
    EXPECT_EQ(step(), at);
    EXPECT_EQ(itemsHeld(), 0);
    EXPECT_LE(swapped.count(), 1) << "only the frame that takes the step away";
}
