/*
 * Exercises the segmented tab bar with simulated mouse input and direct calls. The bar reports a
 * choice through its changed signal and leaves selectedValue to its owner, so a test plays the
 * owner by calling setSelectedValue and then watches the thumb slide. The fixture records the
 * signal in a spy and offers helpers for segment centres, thumb targets and the state of rest.
 * Animated steps are polled with long timeouts, while reports and highlights are checked right
 * after the event.
 */
#include "quick_scene.h"
#include "support/log_capture.h"
#include "views/kit/common_tab_bar_control.h"

#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// Three segments across 301 pixels: 99 wide at 0, 100 and 200.
const QByteArray kTabBarScene = R"(
import QtQuick
import Tovra.Views
Item {
    property var chosen
    CommonTabBar {
        objectName: "bar"
        onChanged: (value) => parent.chosen = value
        width: 299
        segments: [{ value: "rule", label: "Rule" }, { value: "global", label: "Global" },
                   { value: "direct", label: "Direct" }]
        selectedValue: "rule"
        thumbColor: "#ff0000"
        labelColor: "#000000"
    }
}
)";

// Each test starts with load, which makes both bar and the spy; the helpers dereference them
// without a check.
class CommonTabBarTest : public QuickScene {
protected:
    void load(const QByteArray& qml = kTabBarScene)
    {
        loadScene(qml, 400, 120);
        bar = root->findChild<CommonTabBarControl*>(u"bar"_s);
        ASSERT_TRUE(bar);
        // Made after the scene is loaded, so it counts only what the test itself causes.
        changed = std::make_unique<QSignalSpy>(bar, &CommonTabBarControl::changed);
    }

    // The index follows the order of the values, not the place on screen: under right to left,
    // index 0 is the rightmost segment.
    QPoint centreOf(int index) const { return bar->segmentRect(index).center().toPoint(); }
    void tap(QPoint at) { QTest::mouseClick(&window, Qt::LeftButton, {}, at); }
    QStringList reported() const
    {
        QStringList values;
        for (const QList<QVariant>& call : *changed)
            values.append(call.first().toString());
        return values;
    }
    // The slide and the press scale are separate animations, and the thumb rests only when both
    // have ended.
    bool settled() const { return !bar->sliding() && bar->thumbScale() == 1; }
    // Takes a place counted from the left, unlike centreOf. With three segments right to left, the
    // first value's thumb sits at target(2).
    QRectF target(int display) const { return bar->layout().thumbTarget(display); }

    CommonTabBarControl* bar = nullptr;
    std::unique_ptr<QSignalSpy> changed;
};

// Follows one choice all the way: tap, report, the owner's update, the slide, and a second tap on
// what is now selected.
TEST_F(CommonTabBarTest, TapReportsTheChoiceAndTheThumbSlidesWhenTheOwnerFollows)
{
    load();
    EXPECT_EQ(bar->count(), 3);
    // Three segments of 99 with a pixel between neighbours fill the width, 3 * 99 + 2 = 299, so
    // the second one starts at 100.
    EXPECT_EQ(bar->segmentRect(1), QRectF(100, 0, 99, 28));
    EXPECT_EQ(bar->thumbRect(), target(0));
    EXPECT_FALSE(bar->sliding()); // the first frame shows the thumb in place
    // Kept for comparison after the highlight has moved to another label.
    const double naturalWidth = bar->implicitWidth();
    // Aligned by its labels' text: the baseline lies inside the control.
    EXPECT_GT(bar->baselineOffset(), 14);
    EXPECT_LT(bar->baselineOffset(), 28);

    tap(centreOf(1));
    EXPECT_EQ(reported(), QStringList{u"global"_s});
    EXPECT_EQ(root->property("chosen").toString(), u"global"_s); // QML hears it as onChanged
    // The control does not select by itself.
    EXPECT_EQ(bar->highlightedValue().toString(), u"rule"_s);
    EXPECT_EQ(bar->thumbRect(), target(0));
    EXPECT_FALSE(bar->pressedValue().isValid());

    bar->setSelectedValue(u"global"_s);
    EXPECT_TRUE(bar->sliding());
    // Together with the next check this catches the thumb between its two places, which a jump
    // straight to the target would not pass.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->thumbRect().left() > target(0).left() + 5; }, 20000));
    EXPECT_LT(bar->thumbRect().left(), target(1).left());
    EXPECT_TRUE(QTest::qWaitFor([&] { return settled(); }, 20000));
    EXPECT_EQ(bar->thumbRect(), target(1));
    // The highlighted label is bolder but no segment got wider.
    EXPECT_EQ(bar->implicitWidth(), naturalWidth);

    // A tap on the selected segment reports nothing.
    tap(centreOf(1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return settled(); }, 20000));
    // Still the one report from the first tap.
    EXPECT_EQ(changed->count(), 1);
    EXPECT_EQ(bar->thumbRect(), target(1));
}

// A disabled segment must refuse both the mouse and activate, and an index out of range must give
// an empty result.
TEST_F(CommonTabBarTest, DisabledSegmentsAndBadIndicesAreRefused)
{
    load();
    bar->setDisabledValues({u"direct"_s});
    QTest::mousePress(&window, Qt::LeftButton, {}, centreOf(2));
    EXPECT_FALSE(bar->pressedValue().isValid()); // no pressed effect
    QTest::mouseRelease(&window, Qt::LeftButton, {}, centreOf(2));
    EXPECT_EQ(changed->count(), 0);

    // The accessibility nodes' action.
    EXPECT_FALSE(bar->activate(-1));
    // With three segments, -1 and 3 lie just outside the range; 2 is in range but disabled. Each
    // returns false without a report.
    EXPECT_FALSE(bar->activate(3));
    EXPECT_FALSE(bar->activate(2));
    EXPECT_EQ(changed->count(), 0);
    EXPECT_TRUE(bar->activate(1));
    EXPECT_EQ(reported(), QStringList{u"global"_s});
    EXPECT_EQ(bar->segmentRect(7), QRectF());
    EXPECT_EQ(bar->segmentLabel(-2), QString());
    EXPECT_FALSE(bar->segmentEnabled(3));
    EXPECT_FALSE(bar->segmentEnabled(2));
    // The first segment stays selected although activate(1) succeeded, since it only reports and
    // the owner has not followed.
    EXPECT_TRUE(bar->segmentSelected(0));
    // One map per segment, in value order, carrying the label and the enabled and selected flags.
    const QVariantList model = bar->segmentModel();
    ASSERT_EQ(model.size(), 3);
    EXPECT_EQ(model[2].toMap().value(u"label"_s).toString(), u"Direct"_s);
    EXPECT_FALSE(model[2].toMap().value(u"enabled"_s).toBool());
    EXPECT_TRUE(model[0].toMap().value(u"selected"_s).toBool());
}

// A press on the selected segment takes hold of the thumb. The highlight then follows the pointer,
// but changed stays silent until release.
TEST_F(CommonTabBarTest, DraggingTheThumbFollowsThePointerAndReportsOnceOnRelease)
{
    load();
    const QPoint start = centreOf(0);
    QTest::mousePress(&window, Qt::LeftButton, {}, start);
    EXPECT_TRUE(bar->isThumbDragging());
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->thumbScale() < 0.97; }, 20000));

    QStringList highlighted;
    // Steps of 10 from x = 60 to 250 are much smaller than a segment, so a skipped segment would
    // be missing from the list. Only changes are recorded, not each move.
    for (int x = start.x() + 10; x <= centreOf(2).x(); x += 10) {
        QTest::mouseMove(&window, QPoint(x, start.y()));
        const QString now = bar->highlightedValue().toString();
        if (highlighted.isEmpty() || highlighted.last() != now)
            highlighted.append(now);
    }
    // Segment by segment, and nothing reported while the drag lasts.
    EXPECT_EQ(highlighted, (QStringList{u"rule"_s, u"global"_s, u"direct"_s}));
    EXPECT_EQ(changed->count(), 0);
    // The owner's updates wait for the drag's end.
    bar->setSelectedValue(u"global"_s);
    EXPECT_EQ(bar->highlightedValue().toString(), u"direct"_s);

    QTest::mouseRelease(&window, Qt::LeftButton, {}, centreOf(2));
    // The release reports where the drag ended, even though the owner chose another value in the
    // meantime.
    EXPECT_EQ(reported(), QStringList{u"direct"_s});
    EXPECT_FALSE(bar->isThumbDragging());
    bar->setSelectedValue(u"direct"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return settled(); }, 20000));
    EXPECT_EQ(bar->thumbRect(), target(2));

    // Dragging back to where it started reports nothing.
    QTest::mousePress(&window, Qt::LeftButton, {}, centreOf(2));
    QTest::mouseMove(&window, centreOf(1));
    QTest::mouseMove(&window, centreOf(2));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, centreOf(2));
    // The count still includes the first drag, so 1 means that the second added nothing.
    EXPECT_EQ(changed->count(), 1);
}

// Losing the mouse grab in mid-drag must drop both the drag and the press, so the release that
// comes later finds nothing to report.
TEST_F(CommonTabBarTest, CancelledDragRestoresTheThumbAndReportsNothing)
{
    load();
    QTest::mousePress(&window, Qt::LeftButton, {}, centreOf(0));
    QTest::mouseMove(&window, centreOf(1));
    EXPECT_EQ(bar->highlightedValue().toString(), u"global"_s);
    bar->ungrabMouse();
    EXPECT_FALSE(bar->isThumbDragging());
    EXPECT_FALSE(bar->pressedValue().isValid());
    QTest::mouseRelease(&window, Qt::LeftButton, {}, centreOf(1));
    EXPECT_EQ(changed->count(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->thumbScale() == 1; }, 20000));
}

// A press that begins off the thumb moves the pressed segment and not the thumb. It covers a move
// to a neighbour, a pointer that leaves the bar, and a long press.
TEST_F(CommonTabBarTest, PressOnAnotherSegmentFollowsThePointerUntilItStraysTooFar)
{
    load();
    // A press moved within the control picks the segment it ends on.
    QTest::mousePress(&window, Qt::LeftButton, {}, centreOf(1));
    EXPECT_EQ(bar->pressedValue().toString(), u"global"_s);
    EXPECT_FALSE(bar->isThumbDragging());
    QTest::mouseMove(&window, centreOf(2));
    EXPECT_EQ(bar->pressedValue().toString(), u"direct"_s);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, centreOf(2));
    EXPECT_EQ(reported(), QStringList{u"direct"_s});
    // After this moved press the highlight stays on the new segment before the owner follows,
    // unlike after a plain tap.
    EXPECT_EQ(bar->highlightedValue().toString(), u"direct"_s);

    // More than 50 pixels below the control the press lets go of the segment.
    bar->setSelectedValue(u"rule"_s);
    // Empties the spy so that the checks below count from zero.
    changed->clear();
    QTest::mousePress(&window, Qt::LeftButton, {}, centreOf(1));
    // The centre is at y = 14 in a bar 28 high, so 40 further down is 54, or 26 below the edge,
    // and still holds. The later offset of 80 reaches 94, which is 66 below and past the limit.
    QTest::mouseMove(&window, centreOf(1) + QPoint(5, 40));
    EXPECT_EQ(bar->pressedValue().toString(), u"global"_s);
    QTest::mouseMove(&window, centreOf(1) + QPoint(5, 80));
    EXPECT_FALSE(bar->pressedValue().isValid());
    QTest::mouseRelease(&window, Qt::LeftButton, {}, centreOf(1) + QPoint(5, 80));
    EXPECT_EQ(changed->count(), 0);

    // A long press counts as a drag: its release reports once.
    QTest::mousePress(&window, Qt::LeftButton, {}, centreOf(1));
    QTest::qWait(600);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, centreOf(1));
    EXPECT_EQ(reported(), QStringList{u"global"_s});
}

TEST_F(CommonTabBarTest, NothingSelectedMeansNoThumbAndTheNextAppearsInPlace)
{
    load();
    bar->setSelectedValue(QVariant());
    EXPECT_TRUE(bar->thumbRect().isEmpty());
    bar->setSelectedValue(u"direct"_s);
    // The bar counts as sliding even though the thumb already stands at its target, so sliding()
    // alone does not prove movement.
    EXPECT_TRUE(bar->sliding());
    EXPECT_EQ(bar->thumbRect(), target(2)); // no slide from an old place
    // A value that is no segment's shows no thumb either.
    bar->setSelectedValue(u"nowhere"_s);
    EXPECT_TRUE(bar->thumbRect().isEmpty());
}

TEST_F(CommonTabBarTest, ThumbKeepsGoingWhenItsTargetMovesMidSlide)
{
    load();
    bar->setSelectedValue(u"direct"_s);
    // Waits until the thumb is well on its way from 0 towards the third segment, so the change
    // below lands in mid-slide.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->thumbRect().left() > 60; }, 20000));
    ASSERT_TRUE(bar->sliding());
    const QRectF before = bar->thumbRect();
    // A fourth segment in the same width leaves less room for each, which moves the third one's
    // place to the left.
    QVariantList four = bar->segments();
    four.append(QVariantMap{{u"value"_s, u"extra"_s}, {u"label"_s, u"Extra"_s}});
    bar->setSegments(four);
    // Same place, same run: the slide goes on to the moved target.
    EXPECT_EQ(bar->thumbRect(), before);
    EXPECT_TRUE(bar->sliding());
    EXPECT_TRUE(QTest::qWaitFor([&] { return settled(); }, 20000));
    // The layout is asked again here because the target from before the change no longer applies.
    EXPECT_EQ(bar->thumbRect(), bar->layout().thumbTarget(2));
    EXPECT_NE(bar->thumbRect(), target(0));
}

TEST_F(CommonTabBarTest, RightToLeftDrawsTheFirstValueRightmost)
{
    load();
    bar->setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(bar->segmentRect(0), QRectF(200, 0, 99, 28));
    EXPECT_EQ(bar->segmentRect(2), QRectF(0, 0, 99, 28));
    EXPECT_EQ(bar->thumbRect(), target(2));
    // Positions beyond either end count as the nearest segment: far left gives the last value, far
    // right the first.
    EXPECT_EQ(bar->segmentForXPosition(-100).toString(), u"direct"_s);
    EXPECT_EQ(bar->segmentForXPosition(1000).toString(), u"rule"_s);
    tap(QPoint(20, 14));
    EXPECT_EQ(reported(), QStringList{u"direct"_s});
}

// Goes from repeated and incomplete entries through an empty list to far more segments than there
// are pixels.
TEST_F(CommonTabBarTest, OddSegmentListsDoNotBreakIt)
{
    load();
    // Repeated values keep the first; entries without a value are dropped;
    // a plain value is its own label.
    bar->setSegments({QVariantMap{{u"value"_s, 1}, {u"label"_s, u"One"_s}}, QVariantMap{{u"value"_s, 1}},
                      QVariantMap{{u"label"_s, u"no value"_s}}, u"two"_s});
    // Of four entries two remain: the first with value 1, and the plain string.
    EXPECT_EQ(bar->count(), 2);
    EXPECT_EQ(bar->segmentLabel(1), u"two"_s);
    bar->setSegments({});
    EXPECT_EQ(bar->count(), 0);
    EXPECT_TRUE(bar->thumbRect().isEmpty());
    EXPECT_FALSE(bar->segmentForXPosition(10).isValid());
    tap(QPoint(10, 10));
    EXPECT_EQ(changed->count(), 0);
    QVariantList many;
    for (int i = 0; i < 500; ++i)
        many.append(QVariantMap{{u"value"_s, i}, {u"label"_s, QString(200, u'x')}});
    bar->setSegments(many);
    bar->setSelectedValue(499);
    EXPECT_EQ(bar->count(), 500);
    // Five hundred segments share 299 pixels, less than one for each, yet the last one's thumb
    // must still reach the right end.
    EXPECT_GE(bar->thumbRect().right(), 298);
}

TEST_F(CommonTabBarTest, RendersTheThumbWithoutWarnings)
{
    // Starts before load so that warnings from loading the QML are caught too.
    LogCapture warnings(LogCapture::What::warnings);
    load();
    const QImage shot = window.grabWindow();
    ASSERT_FALSE(shot.isNull());
    // Inside the thumb, beside its label: the thumb colour.
    EXPECT_EQ(QColor(shot.pixel(4, 14)), QColor(255, 0, 0));
    // An unselected segment away from its label: nothing drawn.
    EXPECT_EQ(QColor(shot.pixel(104, 14)), QColor(shot.pixel(390, 110)));
    EXPECT_TRUE(warnings.lines.isEmpty()) << warnings.lines.join(u'\n').toStdString();

    // The picture is saved only when the variable names a folder, which is created if needed;
    // otherwise the test writes nothing.
    const QString shots = qEnvironmentVariable("TOVRA_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        ASSERT_TRUE(QDir().mkpath(shots));
        EXPECT_TRUE(shot.save(QDir(shots).filePath(u"tab-bar.png"_s)));
    }
}

} // namespace
