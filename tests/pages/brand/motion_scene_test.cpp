// The motion views in an offscreen scene. Their animations run on a clock
// the test advances by hand, so every frame checked is a known moment of the
// run; only the delay timers run on real time, and the tests wait for what
// they cause, never for a fixed time.
#include "pages/common/pages_scene.h"
#include "support/wait_until.h"

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTouchEvent>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// Counts from its own start, as the animation timer expects of a driver.
class ManualClock : public QAnimationDriver {
public:
    // Time here is only what advanceBy() has added since start(), so real time passing in a wait
    // does not move an animation.
    qint64 elapsed() const override { return now_; }
    void start() override
    {
        // The count goes back to zero before the base class starts, so a run begins at 0 and not
        // where an earlier one stopped.
        now_ = 0;
        QAnimationDriver::start();
    }
    void advanceBy(qint64 ms)
    {
        // In small steps, as frames would come. Animations started since
        // the last step join the clock through queued calls.
        QCoreApplication::processEvents();
        // This tick adds no time. It comes between two rounds of event handling, so calls queued
        // before it and calls it queues itself are both done before the count moves.
        advance();
        QCoreApplication::processEvents();
        // The last step takes what is left: 95 ms makes nine steps of 10 and one of 5, so the
        // clock ends exactly where it was asked to. With 0 the loop is skipped and only the tick
        // above happens.
        for (qint64 left = ms; left > 0; left -= 10) {
            now_ += std::min<qint64>(10, left);
            advance();
        }
    }

private:
    qint64 now_ = 0;
};

// The expected curve, worked out apart from the views. It starts at 0, ends at exactly 1 and is
// fast at first: 0.25 gives 0.578125 and 0.5 gives 0.875.
double easeOutCubic(double t)
{
    const double u = 1 - t;
    return 1 - u * u * u;
}

// Joins the scene fixture to the hand-driven clock. The clock is a member of this struct, so it is
// destroyed before the members of PagesScene, and TearDown() has to part the two first.
struct MotionTest : PagesScene {
    ManualClock clock;

    // The clock must be in place before a test calls load(), as a view with no delay starts its
    // animation while it is being loaded.
    void SetUp() override { clock.install(); }
    void TearDown() override
    {
        // The scene goes while the clock is still installed, so no animation of its items is left
        // to run on another driver after uninstall().
        root.reset();
        clock.uninstall();
    }

    // This overload hides the one of the base class, hence the qualified call.
    QQuickItem* item(const char* name) const { return PagesScene::item(QString::fromLatin1(name)); }
    // The tests read opacity, scale and offset from this inner item. The motion view around it
    // keeps its place and serves as the fixed point for drawnAt().
    QQuickItem* contentOf(QQuickItem* motion) const { return findItem(motion, u"motionContent"_s); }
    // Where the content's top-left corner is drawn, transforms included,
    // relative to the motion view.
    static QPointF drawnAt(QQuickItem* motion, QQuickItem* content)
    {
        // Both corners are taken in scene coordinates, so the place of the view itself cancels out
        // and only the shift of the content remains.
        return content->mapToScene({0, 0}) - motion->mapToScene({0, 0});
    }
};

TEST_F(MotionTest, FadeSlideInStartsHiddenAndPlaysOnceAlongTheCurve)
{
    load(uR"(Item {
        TovraFadeSlideIn {
            objectName: "motion"
            duration: 190
            startOffset: Qt.point(0, 0.035)
            Rectangle { width: 200; height: 100 }
        }
    })"_s);
    QQuickItem* motion = item("motion");
    ASSERT_TRUE(motion);
    QQuickItem* content = contentOf(motion);
    // The view takes the height of its child. The offsets below rest on that: 0.035 of 100 is 3.5.
    ASSERT_EQ(motion->height(), 100);
    EXPECT_EQ(content->opacity(), 0);
    EXPECT_NEAR(drawnAt(motion, content).y(), 3.5, 1e-6) << "3.5 % of the child's own height lower";
    EXPECT_TRUE(motion->property("started").toBool()) << "a zero delay plays at once, with no timer";
    EXPECT_FALSE(motion->property("delayPending").toBool());

    clock.advanceBy(95);
    // 95 of 190 ms is the half, eased to 0.875, so 0.125 of the offset is left: 3.5 * 0.125 =
    // 0.4375. The curve has a slope of 0.75 there, so a tolerance of 0.03 in opacity allows about
    // 7.6 ms either way.
    const double half = easeOutCubic(0.5);
    EXPECT_NEAR(content->opacity(), half, 0.03);
    EXPECT_NEAR(drawnAt(motion, content).y(), 3.5 * (1 - half), 0.1);

    // A new duration during the run leaves its length as it was.
    motion->setProperty("duration", 2000);
    // The clock is now at 195 ms, just past the 190 the run began with. Stretched to 2000 ms, the
    // run would have reached an opacity of only about 0.27 here.
    clock.advanceBy(100);
    EXPECT_EQ(content->opacity(), 1);
    EXPECT_EQ(drawnAt(motion, content), QPointF(0, 0));

    // A new delay does not replay it.
    motion->setProperty("delay", 0);
    // Half the width would be a shift of 100, but a finished run leaves no share of the offset, so
    // the content must stay where it is.
    motion->setProperty("startOffset", QPointF(0.5, 0));
    clock.advanceBy(50);
    EXPECT_EQ(content->opacity(), 1);
    EXPECT_EQ(drawnAt(motion, content), QPointF(0, 0));
}

TEST_F(MotionTest, FadeSlideInWaitsForItsDelayAndTakesTheLatestDurationBeforeStarting)
{
    load(uR"(Item {
        TovraFadeSlideIn {
            objectName: "motion"
            delay: 40
            duration: 190
            startOffset: Qt.point(0.1, 0)
            Rectangle { width: 200; height: 100 }
        }
    })"_s);
    QQuickItem* motion = item("motion");
    QQuickItem* content = contentOf(motion);
    EXPECT_TRUE(motion->property("delayPending").toBool());
    EXPECT_FALSE(motion->property("started").toBool());
    // The run has not begun, so unlike in the test above the new duration has to count.
    motion->setProperty("duration", 400);
    clock.advanceBy(500);
    EXPECT_EQ(content->opacity(), 0) << "animation time does not end the delay";
    // The x part of the offset is measured in widths of the child: 0.1 of 200 is 20, still in full
    // because nothing has played.
    EXPECT_NEAR(drawnAt(motion, content).x(), 20, 1e-6);

    // Waiting lets the event loop run, which the real delay timer needs to fire. The wait ends as
    // soon as the view has started; hangGuard only limits how long a failure takes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return motion->property("started").toBool(); }, int(hangGuard.count())));
    // 200 ms is half of the new 400. Under the 190 given at first the run would be over and the
    // opacity 1.
    clock.advanceBy(200);
    EXPECT_NEAR(content->opacity(), easeOutCubic(0.5), 0.03) << "runs over the duration set during the delay";
    clock.advanceBy(200);
    EXPECT_EQ(content->opacity(), 1);
}

// A view gone during its delay never plays: its timer goes with it. A second
// view with the same delay, made after it, tells when that timer would have
// fired.
TEST_F(MotionTest, FadeSlideInDisposedDuringItsDelayNeverStarts)
{
    load(uR"(Item {
        TovraFadeSlideIn { objectName: "gone"; delay: 30; duration: 100; startOffset: Qt.point(0, 0); Rectangle { width: 10; height: 10 } }
        TovraFadeSlideIn { objectName: "witness"; delay: 30; duration: 100; startOffset: Qt.point(0, 0); Rectangle { width: 10; height: 10 } }
    })"_s);
    // The QPointer turns null when the item is deleted, so no dangling pointer is kept for the
    // rest of the test.
    QPointer<QQuickItem> gone = item("gone");
    QQuickItem* witness = item("witness");
    ASSERT_TRUE(gone && witness);
    delete gone.data();
    ASSERT_TRUE(QTest::qWaitFor([&] { return witness->property("started").toBool(); }, int(hangGuard.count())));
    // 150 ms is longer than the 100 ms run, so the remaining view must be fully shown by then.
    clock.advanceBy(150);
    EXPECT_EQ(contentOf(witness)->opacity(), 1);
}

TEST_F(MotionTest, StaggeredItemsWaitTheirTurnUpToTheMaximum)
{
    load(uR"(Item {
        TovraStaggeredListItem { objectName: "row0"; index: 0; maxDelayMs: 72; stepMs: 7; duration: 140; startOffset: Qt.point(0, 0.025) }
        TovraStaggeredListItem { objectName: "row1"; index: 1; maxDelayMs: 72; stepMs: 7; duration: 140; startOffset: Qt.point(0, 0.025) }
        TovraStaggeredListItem { objectName: "row10"; index: 10; maxDelayMs: 72; stepMs: 7; duration: 140; startOffset: Qt.point(0, 0.025) }
        TovraStaggeredListItem { objectName: "row11"; index: 11; maxDelayMs: 72; stepMs: 7; duration: 140; startOffset: Qt.point(0, 0.025) }
        TovraStaggeredListItem { objectName: "row400"; index: 400; maxDelayMs: 72; stepMs: 7; duration: 140; startOffset: Qt.point(0, 0.025) }
        TovraStaggeredListItem { objectName: "rowNegative"; index: -3; maxDelayMs: 72; stepMs: 7; duration: 140; startOffset: Qt.point(0, 0.025) }
    })"_s);
    // The delay is index times 7, held between 0 and 72. Index 10 gives 70, the last one under the
    // limit; 11 gives 77 and 400 gives 2800, both cut to 72; -3 gives -21, raised to 0.
    const std::pair<const char*, int> cases[] = {{"row0", 0},   {"row1", 7},    {"row10", 70},
                                                 {"row11", 72}, {"row400", 72}, {"rowNegative", 0}};
    for (const auto& [name, delay] : cases) {
        QQuickItem* row = item(name);
        ASSERT_TRUE(row) << name;
        EXPECT_EQ(row->property("delay").toInt(), delay) << name;
        EXPECT_EQ(row->property("delayPending").toBool(), delay > 0) << name << ": a zero delay needs no timer";
    }
    EXPECT_TRUE(item("row0")->property("started").toBool());
}

TEST_F(MotionTest, PageSwitcherShowsOnlyTheNewestPageAndRestartsItsSwitch)
{
    // In go() the page is set before the key, so the switcher already has the new page when the
    // changed key sets off the switch.
    load(uR"(Item {
        id: scene
        width: 400; height: 300
        property string key: "home"
        property Component shown: home
        Component { id: home; Rectangle { objectName: "home" } }
        Component { id: store; Rectangle { objectName: "store" } }
        Component { id: account; Rectangle { objectName: "account" } }
        Component { id: homeAgain; Rectangle { objectName: "homeAgain" } }
        function go(key, page) {
            shown = ({home: home, store: store, account: account, homeAgain: homeAgain})[page];
            scene.key = key;
        }
        TovraPageSwitcher {
            objectName: "switcher"
            anchors.fill: parent
            pageKey: scene.key
            page: scene.shown
        }
    })"_s);
    QQuickItem* switcher = item("switcher");
    QQuickItem* content = contentOf(switcher);
    // Lists the pages that exist, whatever their opacity, in the fixed order of the names below
    // and not in the order they were shown.
    const auto pages = [&] {
        QStringList names;
        for (const char* name : {"home", "store", "account", "homeAgain"})
            if (item(name))
                names.append(QString::fromLatin1(name));
        return names;
    };
    const auto go = [&](const char* key, const char* page) {
        // A QML function with untyped parameters is seen from C++ as taking QVariant, so the
        // strings have to be wrapped to match it.
        QMetaObject::invokeMethod(root.get(), "go", Q_ARG(QVariant, QString::fromLatin1(key)),
                                  Q_ARG(QVariant, QString::fromLatin1(page)));
    };
    EXPECT_EQ(pages(), QStringList{u"home"_s});
    EXPECT_EQ(content->opacity(), 1) << "the first page shows without a switch";
    EXPECT_EQ(item("home")->size(), QSizeF(400, 300)) << "the page fills the switcher";

    go("store", "store");
    EXPECT_EQ(pages(), QStringList{u"store"_s}) << "the old page vanishes at once";
    EXPECT_EQ(content->opacity(), 0);
    // The new page starts 0.006 of the width to the right: 2.4 of 400.
    EXPECT_NEAR(drawnAt(switcher, content).x(), 0.006 * 400, 1e-6);
    clock.advanceBy(60);
    EXPECT_GT(content->opacity(), 0);

    go("account", "account");
    EXPECT_EQ(pages(), QStringList{u"account"_s}) << "only the newest page is drawn";
    EXPECT_EQ(content->opacity(), 0) << "the newest page starts its switch from the beginning";
    // 85 ms is taken as half of the switch. Eased once that is 0.875, eased again 1 - 0.125³,
    // about 0.998.
    clock.advanceBy(85);
    // The curves compound: the fade is ease-out cubic of the eased switch value.
    EXPECT_NEAR(content->opacity(), easeOutCubic(easeOutCubic(0.5)), 0.03);
    clock.advanceBy(100);
    EXPECT_EQ(content->opacity(), 1);
    EXPECT_EQ(drawnAt(switcher, content), QPointF(0, 0));

    // A new page under the same key replaces the page in place.
    go("account", "homeAgain");
    EXPECT_EQ(pages(), QStringList{u"homeAgain"_s});
    EXPECT_EQ(content->opacity(), 1);
    EXPECT_FALSE(switcher->property("switching").toBool());
}

TEST_F(MotionTest, TapScaleFollowsThePointerAndLeavesTheChildItsTaps)
{
    load(uR"(Item {
        width: 400; height: 300
        property int taps: 0
        TovraTapScale {
            objectName: "motion"
            x: 100; y: 100
            Rectangle {
                width: 200; height: 100
                MouseArea { anchors.fill: parent; onClicked: root.taps++ }
            }
        }
        id: root
    })"_s);
    QQuickItem* motion = item("motion");
    QQuickItem* content = contentOf(motion);
    // The view covers x 100 to 300 and y 100 to 200, so this point is its centre, and (10, 10)
    // further down lies outside it.
    QTest::mouseMove(&window, QPoint(200, 150));
    EXPECT_FALSE(motion->property("pressed").toBool()) << "hovering is no press";
    EXPECT_EQ(content->scale(), 1.0);

    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_TRUE(motion->property("pressed").toBool());
    // After 70 ms the shrinking is still under way, so the scale lies strictly between its two
    // ends; at 150 ms it must have arrived exactly.
    clock.advanceBy(70);
    EXPECT_LT(content->scale(), 1.0);
    EXPECT_GT(content->scale(), 0.985);
    clock.advanceBy(80);
    EXPECT_DOUBLE_EQ(content->scale(), 0.985);

    // Off the view, still down: still shrunk.
    QTest::mouseMove(&window, QPoint(10, 10));
    EXPECT_TRUE(motion->property("pressed").toBool());
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(motion->property("pressed").toBool());
    clock.advanceBy(150);
    EXPECT_EQ(content->scale(), 1.0);

    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(200, 150));
    // The first press was let go outside the child, which is no click for a MouseArea, so only the
    // second one counts.
    EXPECT_EQ(root->property("taps").toInt(), 1) << "the child's tap handling is unaffected";
    // A touch the system cancels restores it as a release does.
    QPointingDevice* touch = QTest::createTouchDevice();
    // The touch sequence is sent when this temporary object is destroyed at the end of the
    // statement, so the press has arrived before the next line.
    QTest::touchEvent(&window, touch).press(0, QPoint(200, 150));
    EXPECT_TRUE(motion->property("pressed").toBool());
    QTouchEvent cancel(QEvent::TouchCancel, touch);
    QGuiApplication::sendEvent(&window, &cancel);
    EXPECT_FALSE(motion->property("pressed").toBool());
}

TEST_F(MotionTest, RouteTransitionFollowsItsAnimationBothWays)
{
    load(uR"(Item {
        width: 400; height: 300
        TovraRouteTransition {
            objectName: "motion"
            anchors.fill: parent
            animation: 0
            Rectangle { anchors.fill: parent }
        }
    })"_s);
    QQuickItem* motion = item("motion");
    QQuickItem* content = contentOf(motion);
    // The values go up and come back, with 0.5 met in both directions, so the look must depend on
    // the value alone. At 0.25 the opacity is 0.578125 and the shift 14 * 0.421875, about 5.9. The
    // clock is not moved: each value takes effect at once.
    for (const double a : {0.0, 0.25, 0.5, 1.0, 0.5, 0.0}) {
        motion->setProperty("animation", a);
        EXPECT_NEAR(content->opacity(), easeOutCubic(a), 1e-6) << a;
        EXPECT_NEAR(drawnAt(motion, content).x(), 0.035 * 400 * (1 - easeOutCubic(a)), 1e-6) << a;
    }
}

} // namespace
