/*
 * Checks the growth of a row into a page on three levels: the weighted tween sequences as plain
 * arithmetic, the transition object on its own, and a real row clicked in a QML scene. A full run
 * takes the transition from dismissed through forward to completed, and back through reverse to
 * dismissed; a turn-around switches direction before an end is reached. The tests wait for a
 * status or for a range of the running value and not for a fixed time, and compare against the
 * easing functions at that same value. In the scene the row's content moves into the growing
 * surface and back, so where it hangs at each stage is checked along with the rectangles.
 */
#include "kit_scene.h"
#include "views/kit/container_transition.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// The page's fade: invisible for the first fifth of the opening, fading in
// during the second, opaque after; closing plays it with the weights
// reversed, so the page is opaque for the first fifth of the closing (t from
// 1 to 0.8), fades out during the next and is gone for the rest.
TEST(FlippableTweenSequenceTest, TheFadeOpensAndClosesAsTimed)
{
    // Each item is a begin value, an end value and a weight. At t = 0.3 the second item, which
    // runs from 0.2 to 0.4, is half done and gives 0.5.
    const FlippableTweenSequence<double> open({{0, 0, 0.2}, {0, 1, 0.2}, {1, 1, 0.6}});
    // Both expectations are for the same t; in a closing t runs downwards, so that column is to be
    // read from the bottom up.
    struct Case {
        double t, opening, closing;
    };
    // Flipped, the weights are 0.6, 0.2 and 0.2 while the values keep their order, so the fade
    // lies between 0.6 and 0.8 and 0.7 gives 0.5. A t outside 0 to 1 gives the value at the nearer
    // end, and one that is not a number gives the start value.
    const QList<Case> cases = {
        {0, 0, 0},     {0.1, 0, 0}, {0.2, 0, 0}, {0.3, 0.5, 0}, {0.4, 1, 0}, {0.5, 1, 0}, {0.6, 1, 0},
        {0.7, 1, 0.5}, {0.8, 1, 1}, {0.9, 1, 1}, {1, 1, 1},     {-3, 0, 0},  {7, 1, 1},   {std::nan(""), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        // The bounds of the items come from sums and quotients of weights, so a tiny rounding
        // error is allowed.
        EXPECT_NEAR(open.at(c.t), c.opening, 1e-9);
        EXPECT_NEAR(open.flipped().at(c.t), c.closing, 1e-9);
    }
    EXPECT_EQ(&open.flipped(), &open.flipped()) << "computed once and kept";
    EXPECT_EQ(open.flipped().flipped().items().size(), 3);
    EXPECT_EQ(open.flipped().flipped().at(0.3), open.at(0.3));

    // Weights are relative: 1 and 1 give each item half of the range. 0.75 is then half-way
    // through the second item, an even mix of red and blue.
    const FlippableTweenSequence<QColor> colour({{Qt::red, Qt::red, 1}, {Qt::red, Qt::blue, 1}});
    EXPECT_EQ(colour.at(0.25), QColor(Qt::red));
    EXPECT_EQ(colour.at(0.75), QColor::fromRgbF(0.5f, 0, 0.5f));
    // Without items there is nothing to interpolate, and the answer is a zero value.
    EXPECT_EQ(FlippableTweenSequence<double>({}).at(0.5), 0);
}

// A bare transition between the rectangles of a small row and a full window, with no scene needed.
class TransitionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.setBeginRect(QRectF(50, 100, 300, 60));
        t.setEndRect(QRectF(0, 0, 800, 600));
        // Long enough for polling to catch the value on its way: at an even pace the range from
        // 0.3 to 0.9 lasts 240 ms.
        t.setDuration(400);
    }
    // Runs the event loop, which the animation needs in order to advance. The 20 seconds are a
    // limit for slow machines, not a delay.
    bool waitFor(OpenContainerTransition::Status status)
    {
        return QTest::qWaitFor([&] { return t.status() == status; }, 20000);
    }
    OpenContainerTransition t;
};

TEST_F(TransitionTest, OpensAlongTheStandardCurveAndClosesAlongItsFlippedForm)
{
    EXPECT_EQ(t.status(), OpenContainerTransition::Status::dismissed);
    EXPECT_EQ(t.rect(), QRectF(50, 100, 300, 60));
    QSignalSpy statuses(&t, &OpenContainerTransition::statusChanged);
    t.forward();
    EXPECT_EQ(t.status(), OpenContainerTransition::Status::forward);
    // Kept away from the ends, where one easing curve can hardly be told from another.
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.value() > 0.3 && t.value() < 0.9; }, 20000));
    EXPECT_DOUBLE_EQ(t.curvedValue(), standardEasing(t.value()));
    ASSERT_TRUE(waitFor(OpenContainerTransition::Status::completed));
    EXPECT_EQ(t.rect(), QRectF(0, 0, 800, 600));
    EXPECT_EQ(t.openOpacity(), 1);

    t.reverse();
    // A closing that starts from the completed state is a full run and not a turn-around, so it
    // may use the flipped curve.
    EXPECT_FALSE(t.interrupted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.value() > 0.1 && t.value() < 0.7; }, 20000));
    EXPECT_DOUBLE_EQ(t.curvedValue(), flippedStandardEasing(t.value()));
    // Shows that the two curves really differ in the middle; if they were equal, the check above
    // would prove nothing about which one is in use.
    EXPECT_NE(standardEasing(0.5), flippedStandardEasing(0.5));
    ASSERT_TRUE(waitFor(OpenContainerTransition::Status::dismissed));
    EXPECT_EQ(t.rect(), QRectF(50, 100, 300, 60));
    // One change each for forward, completed, reverse and dismissed.
    EXPECT_EQ(statuses.count(), 4);
}

// Closed half-way through the opening, the surface continues from where it
// is: the curve and the sequences stay those of the opening. Any turn-around
// runs on the standard curve and the sequences as they are.
TEST_F(TransitionTest, ATurnAroundContinuesFromTheCurrentRectangle)
{
    t.forward();
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.value() > 0.35 && t.value() < 0.65; }, 20000));
    // No event loop runs between these readings and those after reverse(), so the value stands
    // still and exact equality can be asked for. A switch to the flipped curve would show as a
    // jump here.
    const QRectF before = t.rect();
    const double opacityBefore = t.openOpacity();
    t.reverse();
    EXPECT_TRUE(t.interrupted());
    EXPECT_EQ(t.rect(), before);
    EXPECT_EQ(t.openOpacity(), opacityBefore);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.value() < 0.3; }, 20000));
    EXPECT_DOUBLE_EQ(t.curvedValue(), standardEasing(t.value()));
    ASSERT_TRUE(waitFor(OpenContainerTransition::Status::dismissed));
    // Reaching an end clears the mark, so the next full run is not taken for a turn-around.
    EXPECT_FALSE(t.interrupted());

    t.forward();
    ASSERT_TRUE(waitFor(OpenContainerTransition::Status::completed));
    t.reverse();
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.value() > 0.35 && t.value() < 0.65; }, 20000));
    // This turn comes out of a closing that ran on the flipped curve. The standard curve takes
    // over at the same value, so the rectangle may change at once and is not compared with the one
    // before.
    t.forward();
    EXPECT_TRUE(t.interrupted());
    EXPECT_DOUBLE_EQ(t.curvedValue(), standardEasing(t.value()));
    // The items of the page's fade in their opening order, which an interrupted run has to use in
    // both directions.
    const FlippableTweenSequence<double> open({{0, 0, 0.2}, {0, 1, 0.2}, {1, 1, 0.6}});
    EXPECT_DOUBLE_EQ(t.openOpacity(), open.at(t.value()));
    ASSERT_TRUE(waitFor(OpenContainerTransition::Status::completed));
}

// The row sits at 50, 100 with a size of 300 by 60, which the tests expect as the begin rectangle.
// The button in the open page closes through the row's id, and the result comes back through the
// row's closed signal. The row and its content are also properties of the root, so a test can
// reach them wherever the content hangs at the time.
const QByteArray kTransitionScene = R"(
    import QtQuick
    import QtQuick.Controls
    import Tovra.Views
    KitNavigator {
        id: nav
        property var closedWith: "none yet"
        property int closedCount: 0
        property Item row: row
        property Item rowContent: rowContent
        initialItem: Item {
            Rectangle { anchors.fill: parent; color: "white" }
            OpenContainer {
                id: row
                objectName: "row"
                x: 50
                y: 100
                width: 300
                height: 60
                openComponent: Component {
                    Rectangle {
                        objectName: "openPage"
                        color: "lightyellow"
                        Button { objectName: "done"; text: "Done"; onClicked: row.closeContainer("done") }
                    }
                }
                onClosed: (result) => { nav.closedWith = result; nav.closedCount++ }
                Rectangle {
                    id: rowContent
                    objectName: "rowContent"
                    property int taps: 0
                    implicitWidth: 300
                    implicitHeight: 60
                    color: "steelblue"
                }
            }
        }
    }
)";

// The route and the transition are reached through the row, so these helpers give null once the
// row is deleted.
class OpenContainerTest : public KitScene {
protected:
    QQuickItem* row() const { return item(u"row"_s); }
    QQuickItem* route() const { return row() ? row()->property("route").value<QQuickItem*>() : nullptr; }
    OpenContainerTransition* transition() const
    {
        return route() ? route()->property("transition").value<OpenContainerTransition*>() : nullptr;
    }
    // Also false while there is no route, so it can be polled from before the opening until after
    // the closing.
    bool status(OpenContainerTransition::Status s) const { return transition() && transition()->status() == s; }
    int closedCount() const { return root->property("closedCount").toInt(); }
    // An empty rectangle stands for a missing surface, so a comparison fails instead of following
    // a null pointer.
    QRectF surfaceRect() const
    {
        QQuickItem* s = find(u"openContainerSurface"_s);
        return s ? QRectF(s->x(), s->y(), s->width(), s->height()) : QRectF();
    }
};

TEST_F(OpenContainerTest, ATapGrowsTheRowIntoThePageAndClosingHandsOverTheResult)
{
    load(kTransitionScene, 800, 600);
    QQuickItem* content = item(u"rowContent"_s);
    // Has to be remembered before the click, since opening gives the content another parent.
    QQuickItem* home = content->parentItem();
    click(row());
    ASSERT_TRUE(route());
    // The row rides in the surface; an empty box of its size keeps its place.
    EXPECT_EQ(content->parentItem(), find(u"openContainerClosedLayer"_s));
    EXPECT_EQ(row()->property("placeholderSize").toMap().value(u"width"_s).toDouble(), 300);
    EXPECT_DOUBLE_EQ(row()->implicitWidth(), 300);
    EXPECT_EQ(transition()->beginRect(), QRectF(50, 100, 300, 60));
    EXPECT_EQ(transition()->endRect(), QRectF(0, 0, 800, 600));
    EXPECT_EQ(surfaceRect(), QRectF(50, 100, 300, 60));
    // A second tap while open opens nothing more.
    QMetaObject::invokeMethod(row(), "openContainer");
    // openContainer() was called directly here, without relying on where a click would land, and
    // there is still one route.
    EXPECT_EQ(root->property("routes").toList().size(), 1);

    ASSERT_TRUE(QTest::qWaitFor([&] { return status(OpenContainerTransition::Status::completed); }, 20000));
    EXPECT_EQ(surfaceRect(), QRectF(0, 0, 800, 600));
    EXPECT_EQ(content->parentItem(), home) << "home again, unseen";
    EXPECT_FALSE(row()->property("isVisible").toBool());
    // A cleared size may be an invalid variant or one that holds null, since null from QML can
    // arrive as a valid variant. Both are accepted.
    EXPECT_FALSE(row()->property("placeholderSize").isValid() && !row()->property("placeholderSize").isNull());
    QQuickItem* page = find(u"openPage"_s);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->size(), QSizeF(800, 600));

    click(find(u"done"_s));
    ASSERT_TRUE(transition());
    // The closing starts within the click, and the content is back in the surface by then, ready
    // to be shown as it shrinks.
    EXPECT_EQ(transition()->status(), OpenContainerTransition::Status::reverse);
    EXPECT_EQ(content->parentItem(), find(u"openContainerClosedLayer"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return closedCount() == 1; }, 20000));
    EXPECT_EQ(root->property("closedWith").toString(), u"done"_s);
    EXPECT_EQ(content->parentItem(), home);
    EXPECT_TRUE(row()->property("isVisible").toBool());
    // By the time the result is handed over, the row has let go of its route, so a new tap can
    // open it again.
    EXPECT_FALSE(route());
}

TEST_F(OpenContainerTest, APageDismissedOrRemovedAnswersNoneAndTheRowComesBack)
{
    load(kTransitionScene, 800, 600);
    // The switch is tried on a closed row first, then turned on again so the same row can serve
    // for the rest.
    row()->setProperty("tappable", false);
    click(row());
    EXPECT_FALSE(route()) << "not tappable";
    row()->setProperty("tappable", true);
    click(row());
    ASSERT_TRUE(QTest::qWaitFor([&] { return status(OpenContainerTransition::Status::completed); }, 20000));
    QMetaObject::invokeMethod(root.get(), "pop", Q_ARG(QVariant, QVariant()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return closedCount() == 1; }, 20000));
    // Popping with undefined hands over no value; the initial string would still be valid here.
    EXPECT_FALSE(root->property("closedWith").isValid());

    // Removed without its closing: seen again after the next frame.
    click(row());
    ASSERT_TRUE(QTest::qWaitFor([&] { return status(OpenContainerTransition::Status::completed); }, 20000));
    // Makes sure the row is hidden beforehand, or the wait after the removal would pass without
    // anything coming back.
    ASSERT_FALSE(row()->property("isVisible").toBool());
    QVariant removed;
    QMetaObject::invokeMethod(root.get(), "removeRoute", Q_RETURN_ARG(QVariant, removed),
                              Q_ARG(QVariant, QVariant::fromValue(route())));
    EXPECT_TRUE(removed.toBool());
    ASSERT_TRUE(QTest::qWaitFor([&] { return row()->property("isVisible").toBool(); }, 20000));
    // A removal counts as a closing too: the signal comes once more, again without a value.
    EXPECT_EQ(closedCount(), 2);
    EXPECT_FALSE(root->property("closedWith").isValid());
    // The content hangs two levels below the part that is hidden and shown, so it is back in its
    // own place and not in a surface that has gone.
    EXPECT_EQ(item(u"rowContent"_s)->parentItem()->parentItem()->objectName(), u"openContainerHideable"_s);
}

// The row is gone by the time the page closes: the surface shrinks to where
// the row was, and nothing fails.
TEST_F(OpenContainerTest, ARowGoneBeforeClosingLeavesTheBeginRectangle)
{
    load(kTransitionScene, 800, 600);
    click(row());
    ASSERT_TRUE(QTest::qWaitFor([&] { return status(OpenContainerTransition::Status::completed); }, 20000));
    // Taken while the row exists, since the helpers lose their way to both afterwards. The guarded
    // pointers turn null when the objects are destroyed, which the last wait relies on.
    QPointer<OpenContainerTransition> t = transition();
    QPointer<QQuickItem> r = route();
    delete row();
    // The route outlives the row, so it can still be closed.
    ASSERT_TRUE(r);
    QMetaObject::invokeMethod(root.get(), "pop", Q_ARG(QVariant, QVariant()));
    ASSERT_TRUE(t);
    // With no row left to measure, the rectangle taken at the opening stays in force.
    EXPECT_EQ(t->beginRect(), QRectF(50, 100, 300, 60));
    EXPECT_EQ(t->status(), OpenContainerTransition::Status::reverse);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !r; }, 20000)) << "the route goes when closed";
}

} // namespace
