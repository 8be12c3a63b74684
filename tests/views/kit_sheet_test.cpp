/*
 * Opens modal sheets and extensions from a QML navigator scene and checks where they lie, what
 * they look like and what they answer. The shared scene keeps the route of the last call and the
 * last answer in properties of its root, and the fixture reads them back from there. A test loads
 * a scene, calls one of its functions, lets the event loop run until the route or the frame is
 * there, and then measures items found by object name. Sheets are counted among the navigator's
 * routes, while an extension shown as a page is not. A test that loads the scene more than once
 * resets root in between.
 */
#include "kit_scene.h"
#include "views/kit/kit_scope.h"

#include <QAccessible>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// The two plain contents are 500 and 200 wide, one on each side of the 360 maximum that
// sideSheet() passes. lastResult starts as a string, so an answer without a value can be told from
// no answer at all, and resultCount tells a second answer from the first. The frame takes its
// actions from the root, so withActions() can fill them before a sheet is opened.
const QByteArray kSheetScene = R"(
    import QtQuick
    import QtQuick.Controls
    import Tovra.Views
    KitNavigator {
        id: nav
        property var lastResult: "none yet"
        property int resultCount: 0
        property Item lastRoute: null
        property var frameActions: []
        property int actionPresses: 0
        initialItem: Item { id: home; objectName: "home" }

        Component { id: wide; Rectangle { objectName: "sheetContent"; implicitWidth: 500; color: "steelblue" } }
        Component { id: narrow; Rectangle { objectName: "sheetContent"; implicitWidth: 200; color: "steelblue" } }
        Component {
            id: framed
            AdaptiveSheetScaffold {
                objectName: "frame"
                title: "Settings"
                actions: nav.frameActions
                body: Rectangle { objectName: "frameBody"; implicitHeight: 120; color: "wheat" }
            }
        }

        function answer(result) { lastResult = result; resultCount++ }
        function sideSheet(wideContent, blur) {
            lastRoute = Kit.showModalSideSheet(home, wideContent ? wide : narrow, { maximumWidth: 360, blur: blur }, answer)
            return lastRoute
        }
        function sheet() { lastRoute = Kit.showSheet(home, framed, answer); return lastRoute }
        function extend(forcePage) { lastRoute = Kit.showExtend(home, framed, { forcePage: forcePage, blur: false }, answer); return lastRoute }
        function withActions() { frameActions = [{ icon: "add", onPressed: function () { actionPresses++ } }] }
    }
)";

// The helpers read properties of root without a check, so a scene that declares them must be
// loaded first.
class KitSheetTest : public KitScene {
protected:
    QQuickItem* route() const { return item(u"lastRoute"_s); }
    // Made for polling: without a route it is false rather than a crash. The comparison is exact
    // on purpose, so a sheet that is still a fraction short of its end place does not count as
    // settled.
    bool settled() const
    {
        QQuickItem* r = route();
        return r && r->property("progress").toDouble() == 1.0;
    }
    // Counts overlaid sheets. An extension shown as a page leaves this at 0.
    int openRoutes() const { return root->property("routes").toList().size(); }
    int results() const { return root->property("resultCount").toInt(); }
    // Invalid when answer() was called with undefined, which is how a dismissal arrives.
    QVariant lastResult() const { return root->property("lastResult"); }
};

TEST_F(KitSheetTest, ASideSheetSlidesInFromTheRightAsWideAsItsContentUpTo360)
{
    // width is the expected width of the sheet: 200 is the narrow content's own, 360 is the
    // maximum cutting the wide content's 500.
    struct Case {
        bool wideContent;
        double width;
    };
    for (const Case& c : {Case{false, 200}, Case{true, 360}}) {
        SCOPED_TRACE(c.width);
        load(kSheetScene, 800, 600);
        call("sideSheet", {c.wideContent, false});
        QQuickItem* sheet = find(u"sideSheet"_s);
        ASSERT_TRUE(sheet);
        EXPECT_DOUBLE_EQ(sheet->width(), c.width);
        EXPECT_DOUBLE_EQ(sheet->height(), 600);
        // This has to be read before the first wait: once the event loop runs, the slide moves x
        // away from 800.
        EXPECT_DOUBLE_EQ(sheet->x(), 800) << "at the start the sheet lies beyond the right edge";
        ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 20000));
        // The left edge has then come to 600 for the narrow sheet and to 440 for the wide one.
        EXPECT_DOUBLE_EQ(sheet->x() + sheet->width(), 800) << "flush with the right edge";
        QQuickItem* content = find(u"sheetContent"_s);
        ASSERT_TRUE(content);
        EXPECT_DOUBLE_EQ(content->width(), c.width);
        // 0x8A is 138, and 138 / 255 is about 0.54.
        const QColor barrier = find(u"sheetBarrier"_s)->property("color").value<QColor>();
        EXPECT_EQ(barrier.alpha(), 0x8A) << "black at 54 %";
        // The barrier's tappable part leaves the sheet out.
        QQuickItem* area = find(u"sheetBarrierArea"_s);
        // That leaves 600 beside the narrow sheet and 440 beside the wide one, so a tap on the
        // sheet cannot count as a tap on the barrier.
        EXPECT_DOUBLE_EQ(area->width(), 800 - c.width);
        root.reset();
    }
}

// What the barrier and the route tell assistive technology is in the
// client's language and follows a change of it.
TEST_F(KitSheetTest, TheBarriersLabelsSpeakTheClientsLanguage)
{
    load(kSheetScene, 800, 600);
    call("sideSheet", {false, false});
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 20000));
    QQuickItem* area = find(u"sheetBarrierArea"_s);
    ASSERT_TRUE(area);
    // Asks anew at each call, so the same lambda serves before and after the change of language.
    // Where there is no accessible interface, the placeholder text makes the comparison fail
    // readably instead of following a null pointer.
    const auto told = [&] {
        QAccessibleInterface* barrier = QAccessible::queryAccessibleInterface(area);
        return QStringList{barrier ? barrier->text(QAccessible::Name) : u"<none>"_s,
                           barrier ? barrier->text(QAccessible::Description) : u"<none>"_s,
                           route()->property("routeLabel").toString()};
    };
    EXPECT_EQ(told(), (QStringList{u"遮罩"_s, u"关闭底部面板"_s, u"对话框"_s}));
    // The sheet stays open while the locale changes, and the labels are read with no wait in
    // between, so the change has to reach them within this call.
    state.set(testLocaleCell(), Locale{u"en"_s, {}, QString()});
    EXPECT_EQ(told(), (QStringList{u"Scrim"_s, u"Close Bottom Sheet"_s, u"Dialog"_s}));
}

TEST_F(KitSheetTest, ASideSheetIsFlushRightInARightToLeftLayoutToo)
{
    QByteArray mirrored = kSheetScene;
    // Mirroring is switched on at the root and inherited by its children, so whatever inherits it
    // there is laid out from right to left.
    mirrored.replace("id: nav\n",
                     "id: nav\n        LayoutMirroring.enabled: true\n        LayoutMirroring.childrenInherit: true\n");
    // If the marker text in the scene changes, replace() finds nothing and the test would pass on
    // an unmirrored scene. This stops it.
    ASSERT_NE(mirrored, kSheetScene);
    load(mirrored, 800, 600);
    call("sideSheet", {false, false});
    QQuickItem* sheet = find(u"sideSheet"_s);
    ASSERT_TRUE(sheet);
    EXPECT_DOUBLE_EQ(sheet->x(), 800);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 20000));
    // 800 less the content's 200, the same place as in a left-to-right layout.
    EXPECT_DOUBLE_EQ(sheet->x(), 600);
}

TEST_F(KitSheetTest, ABarrierTapClosesTheSheetWithNoResultAndAPopWithItsValue)
{
    load(kSheetScene, 800, 600);
    call("sideSheet", {false, false});
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 20000));
    // A tap on the sheet stays on it.
    click(find(u"sheetContent"_s));
    // That nothing happens cannot be polled for, so a wrong dismissal gets a short time to show
    // itself before the count is read.
    QTest::qWait(20);
    EXPECT_EQ(openRoutes(), 1);
    // The sheet covers x from 600 to 800, so this point near the top left corner lies on the
    // barrier.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_TRUE(QTest::qWaitFor([&] { return results() == 1; }, 20000));
    EXPECT_FALSE(lastResult().isValid()) << "dismissed: no value";
    EXPECT_EQ(openRoutes(), 0);
    // The answer may arrive while the item still exists, so its disappearance has a wait of its
    // own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !find(u"sideSheet"_s); }, 20000)) << "the route is gone";

    call("sideSheet", {false, false});
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 20000));
    // A scope made here, apart from the engine's singleton, can close the sheet: it is handed an
    // item inside the sheet to start from.
    KitScope kit;
    EXPECT_TRUE(kit.safeNestedPop(find(u"sheetContent"_s), u"picked"_s));
    // The scene is still the one from the first half, so its count goes on from 1 to 2.
    ASSERT_TRUE(QTest::qWaitFor([&] { return results() == 2; }, 20000));
    EXPECT_EQ(lastResult().toString(), u"picked"_s);
}

TEST_F(KitSheetTest, OnlyASheetAskedForBlurBlursThePagesBehind)
{
    // The instance that Kit stands for in this engine's QML, so the switch set here is the one the
    // scene sees.
    auto* kit = engine.singletonInstance<KitScope*>(qmlTypeId("Tovra.Views", 1, 0, "Kit"));
    ASSERT_TRUE(kit);
    // With the switch on, an inactive blur below can only come from the sheet not having asked for
    // one.
    kit->setBlurEnabled(true);
    load(kSheetScene, 800, 600);
    call("sideSheet", {false, false});
    EXPECT_FALSE(find(u"sheetBlur"_s)->property("active").toBool());
    root.reset();

    load(kSheetScene, 800, 600);
    call("sideSheet", {false, true});
    EXPECT_TRUE(find(u"sheetBlur"_s)->property("active").toBool());
    // The switch turns every blur off.
    kit->setBlurEnabled(false);
    // The sheet is already open, so the blur has to follow the switch and not just read it when
    // the sheet is built.
    EXPECT_FALSE(find(u"sheetBlur"_s)->property("active").toBool());
}

// Which presentation is chosen: a sheet by the view mode, an extension by the
// view mode unless a page is forced; the frame inside learns it.
TEST_F(KitSheetTest, ThePresentationFollowsTheViewWidth)
{
    // call names a function of the scene and args are handed to it; width is that of the view.
    struct Case {
        const char* call;
        QVariantList args;
        int width;
        SheetType expected;
    };
    // The widths 600 and 601 sit at the boundary: an extension at 600 is still a page, a sheet at
    // 601 is already at the side. The forced page is tried at 800, where an unforced extension
    // gives a side sheet, and at 500.
    const QList<Case> cases = {
        {"sheet", {}, 500, SheetType::bottomSheet},     {"sheet", {}, 601, SheetType::sideSheet},
        {"sheet", {}, 1200, SheetType::sideSheet},      {"extend", {false}, 600, SheetType::page},
        {"extend", {false}, 800, SheetType::sideSheet}, {"extend", {true}, 800, SheetType::page},
        {"extend", {true}, 500, SheetType::page},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + std::to_string(c.width) + " " + std::to_string(int(c.expected)));
        load(kSheetScene, c.width, 700);
        call(c.call, c.args);
        QQuickItem* frame = nullptr;
        // The frame may be built only after the call returns, so the condition looks it up again
        // on each try and keeps the item it finds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return (frame = find(u"frame"_s)) != nullptr; }, 20000));
        EXPECT_EQ(frame->property("sheetType").toInt(), int(c.expected));
        // Comparing two truth values checks both directions: the expected presentation must be
        // there and the other one must be absent.
        EXPECT_EQ(find(u"bottomSheet"_s) != nullptr, c.expected == SheetType::bottomSheet);
        EXPECT_EQ(find(u"sideSheet"_s) != nullptr, c.expected == SheetType::sideSheet);
        EXPECT_EQ(openRoutes(), c.expected == SheetType::page ? 0 : 1);
        EXPECT_EQ(find(u"sheetDragHandle"_s) != nullptr, c.expected == SheetType::bottomSheet);
        root.reset();
    }
}

TEST_F(KitSheetTest, ThePageFrameHasTheBackArrowAndASheetFrameTheCloseButton)
{
    load(kSheetScene, 800, 600);
    // Forced, because at 800 the extension would otherwise be a side sheet and have no back arrow.
    call("extend", {true});
    QQuickItem* frame = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (frame = find(u"frame"_s)) != nullptr; }, 20000));
    QQuickItem* back = find(u"kitBackButton"_s);
    ASSERT_TRUE(back);
    ASSERT_TRUE(QTest::qWaitFor([&] { return back->isVisible(); }, 20000)) << "a page to return to";
    // The arrow can be visible while the page is still moving in, so the click waits for the stack
    // to come to rest.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !find(u"kitPageStack"_s)->property("busy").toBool(); }, 20000));
    EXPECT_FALSE(find(u"sheetCloseButton"_s));
    click(back);
    ASSERT_TRUE(QTest::qWaitFor([&] { return results() == 1; }, 20000));
    EXPECT_FALSE(lastResult().isValid());
    // Just the home page is left on the stack.
    EXPECT_EQ(root->property("depth").toInt(), 1);
    root.reset();

    // In a side sheet without actions the close button stands at the end of
    // the bar; with actions it moves before the title and the actions take
    // the end.
    for (const bool actions : {false, true}) {
        SCOPED_TRACE(actions);
        load(kSheetScene, 800, 600);
        if (actions)
            call("withActions");
        // The actions are filled in before this call, so the bar is laid out with them from the
        // start.
        call("sheet");
        ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 20000));
        QQuickItem* close = find(u"sheetCloseButton"_s);
        QQuickItem* title = find(u"kitTitle"_s);
        ASSERT_TRUE(close && title);
        // The arrow may be missing or merely hidden; both are accepted.
        EXPECT_FALSE(find(u"kitBackButton"_s) && find(u"kitBackButton"_s)->isVisible());
        // The button and the title may have different parents, so their positions are compared in
        // scene coordinates.
        const double closeX = close->mapToScene(QPointF(0, 0)).x();
        const double titleX = title->mapToScene(QPointF(0, 0)).x();
        QQuickItem* sheet = find(u"sideSheet"_s);
        const double sheetRight = sheet->mapToScene(QPointF(sheet->width(), 0)).x();
        if (actions) {
            EXPECT_LT(closeX, titleX);
            QQuickItem* action = find(u"sheetActionButton"_s);
            ASSERT_TRUE(action);
            // Whichever button comes last ends 8 before the sheet's right edge, here the action
            // and in the other case the close button. The half pixel allows for rounding in the
            // layout.
            EXPECT_NEAR(action->mapToScene(QPointF(action->width(), 0)).x(), sheetRight - 8, 0.5);
            click(action);
            EXPECT_EQ(root->property("actionPresses").toInt(), 1);
        } else {
            EXPECT_GT(closeX, titleX);
            EXPECT_NEAR(close->mapToScene(QPointF(close->width(), 0)).x(), sheetRight - 8, 0.5);
            EXPECT_FALSE(find(u"sheetActionButton"_s));
        }
        click(close);
        ASSERT_TRUE(QTest::qWaitFor([&] { return results() == 1; }, 20000));
        EXPECT_FALSE(lastResult().isValid());
        root.reset();
    }
}

TEST_F(KitSheetTest, WithoutASheetAboveTheFrameIsAPage)
{
    // The frame is the first page itself here, with no route around it that could tell it to be a
    // sheet. This root has no lastRoute or resultCount, so the fixture's readers for them are of
    // no use in this test.
    load(R"(
        import QtQuick
        import Tovra.Views
        KitNavigator {
            initialItem: AdaptiveSheetScaffold {
                objectName: "frame"
                title: "Alone"
                actions: [{ icon: "add", onPressed: function () {} }]
                body: Item {}
            }
        }
    )");
    QQuickItem* frame = find(u"frame"_s);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->property("sheetType").toInt(), int(SheetType::page));
    EXPECT_FALSE(find(u"sheetCloseButton"_s));
    // Actions belong to the bar of a page as well as to that of a sheet.
    EXPECT_TRUE(find(u"sheetActionButton"_s));
    QQuickItem* back = find(u"kitBackButton"_s);
    EXPECT_FALSE(back && back->isVisible()) << "the first page has nothing to return to";
}

TEST_F(KitSheetTest, ABottomSheetIsAsHighAsItsFrameBelowTheHandle)
{
    // At a width of 500 sheet() gives a bottom sheet, as the table of presentations has it.
    load(kSheetScene, 500, 800);
    call("sheet");
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 20000));
    QQuickItem* sheet = find(u"bottomSheet"_s);
    QQuickItem* body = find(u"frameBody"_s);
    QQuickItem* handle = find(u"sheetDragHandle"_s);
    ASSERT_TRUE(sheet && body && handle);
    // handle 6 + 4, bar 48, gap 6, body 120
    EXPECT_DOUBLE_EQ(sheet->height(), 184);
    // The sheet stands on the lower edge, so its top is at 800 - 184 = 616.
    EXPECT_DOUBLE_EQ(sheet->y() + sheet->height(), 800);
    EXPECT_DOUBLE_EQ(handle->width(), 28);
    EXPECT_DOUBLE_EQ(handle->y(), 6);
    // All that lies above the body: 6 + 4 + 48 + 6 = 64.
    EXPECT_DOUBLE_EQ(body->mapToItem(sheet, QPointF(0, 0)).y(), 64);
    EXPECT_DOUBLE_EQ(body->height(), 120);
}

} // namespace
