/*
 * Tests the control kit at two levels. The KitValuesTest cases call its plain functions and
 * classes without a window, mostly with limits, odd numbers and unknown values. The
 * KitControlsTest cases use the KitScene fixture: load() sets the view size and builds a QML
 * scene, find() fetches items by objectName, and the test then sends mouse events, calls QML
 * functions or sets properties before reading the items back. Whatever moves or answers later is
 * polled with a long timeout. TearDown() fails a test that leaves QML warnings behind, so one that
 * provokes them has to clear the list itself.
 */
#include "kit_scene.h"
#include "views/kit/kit_scope.h"
#include "views/kit/sheet_provider.h"
#include "views/kit/star_shape.h"
#include "views/kit/theme_aware_svg.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// A side without a limit.
constexpr double kInf = std::numeric_limits<double>::infinity();

// The smaller usable limit wins, and 32 is only the fallback when neither side has one: 50 by 40
// gives 40, so 32 is no upper bound.
TEST(KitValuesTest, TheLoadingStarTakesTheSmallerLimitOr32)
{
    struct Case {
        double maxWidth, maxHeight, side;
    };
    // Negative and NaN limits are passed over, so -1 by 24 gives 24. Zero is a real limit and
    // gives a star of side 0.
    const QList<Case> cases = {
        {kInf, 20, 20}, {kInf, kInf, 32}, {50, 40, 40}, {30, kInf, 30}, {-1, 24, 24}, {std::nan(""), std::nan(""), 32},
        {0, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.maxWidth) + " x " + std::to_string(c.maxHeight));
        EXPECT_DOUBLE_EQ(loadingStarSide(c.maxWidth, c.maxHeight), c.side);
    }
}

TEST(KitValuesTest, TheIllustrationTakesTheThemeColoursForItsFourExactTexts)
{
    // The colours replace #E8DEF8, #6750A4, #FDF7FF and #C4C7C5 in this order. The third one is
    // nearly black, so its leading zeros have to be written out as #00000a.
    const IllustrationColours colours{QColor(0x11, 0x22, 0x33), QColor(0x44, 0x55, 0x66), QColor(0, 0, 0x0a),
                                      QColor(0xaa, 0xbb, 0xcc)};
    struct Case {
        QString in, out;
    };
    // The replacement works on text, not on whole colour values: in #E8DEF80 the first seven
    // characters match and the last 0 stays, which gives #1122330.
    const QList<Case> cases = {
        {u"<a fill=\"#E8DEF8\"/><b fill=\"#6750A4\"/><c fill=\"#FDF7FF\"/><d fill=\"#C4C7C5\"/>"_s,
         u"<a fill=\"#112233\"/><b fill=\"#445566\"/><c fill=\"#00000a\"/><d fill=\"#aabbcc\"/>"_s},
        {u"#6750A4 #6750A4"_s, u"#445566 #445566"_s},
        // Exact and case-sensitive: other spellings stay.
        {u"#6750a4 #E8DEF80 #12345"_s, u"#6750a4 #112233"
                                       "0 #12345"_s},
        {u"<svg/>"_s, u"<svg/>"_s},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(themedSvg(c.in, colours), c.out) << c.in.toStdString();
}

TEST(KitValuesTest, AColourIsWrittenAsItsSixDigits)
{
    // The digits are lower case, without a leading "#", and small channels keep their zeros.
    EXPECT_EQ(colorToHex(QColor(0x52, 0x64, 0x8a)), u"52648a"_s);
    EXPECT_EQ(colorToHex(QColor(0, 0, 0)), u"000000"_s);
    // Alpha is not written, however small: the text stays a colour.
    EXPECT_EQ(colorToHex(QColor::fromRgba(0x0a123456)), u"123456"_s);
    // Even a fully transparent colour gives six digits.
    EXPECT_EQ(colorToHex(QColor::fromRgba(0x00000000)), u"000000"_s);
}

TEST(KitValuesTest, AStarFitsItsRectangleAndHostileInputsDrawNothingOrAFewPoints)
{
    const QRectF box(10, 20, 100, 50);
    // The last value, the squash, runs from a star with equal sides at 0 to one stretched over the
    // whole rectangle at 1.
    for (const double squash : {0.0, 0.5, 1.0}) {
        SCOPED_TRACE(squash);
        const QPainterPath path = starPath(box, {5, 0.5, 0.2, 0.2, 0, squash});
        ASSERT_FALSE(path.isEmpty());
        const QRectF bounds = path.boundingRect();
        // Curves are computed in floating point, so the bounds may miss the rectangle by a
        // hundredth.
        EXPECT_TRUE(box.adjusted(-0.01, -0.01, 0.01, 0.01).contains(bounds));
        EXPECT_NEAR(bounds.center().x(), box.center().x(), 0.01);
        // The box is 100 by 50, so the height limits the star and must be filled at each squash;
        // the spare width is split evenly around the centre.
        EXPECT_NEAR(bounds.height(), 50, 0.01) << "the limiting side is filled";
        if (squash == 1.0) {
            EXPECT_NEAR(bounds.width(), 100, 0.01) << "stretched to both sides";
        }
    }
    // Too few points, a count that is not a number and a rectangle without a usable width each
    // give an empty path, so a caller has nothing to draw and no error to handle.
    EXPECT_TRUE(starPath(box, {1.5}).isEmpty());
    EXPECT_TRUE(starPath(box, {std::nan("")}).isEmpty());
    EXPECT_TRUE(starPath(QRectF(0, 0, 0, 10), {5}).isEmpty());
    EXPECT_TRUE(starPath(QRectF(0, 0, std::nan(""), 10), {5}).isEmpty());
    // A huge count is capped instead of looping for ever.
    EXPECT_LE(starPath(box, {1e12}).elementCount(), 2000 * 4 + 8);
    // A fraction grows a further point.
    EXPECT_GT(starPath(box, {3.5}).elementCount(), starPath(box, {3}).elementCount());
}

TEST(KitValuesTest, AProviderAnswersForTheViewsInsideItAndRefusesUnknownTypes)
{
    // The items are locals with parents, so the order of declaration matters: children are
    // destroyed before the provider, which would otherwise delete them itself.
    SheetProvider provider;
    QQuickItem child(&provider);
    QQuickItem grandChild(&child);
    QQuickItem outside;
    provider.setType(qmlenums::SheetType::sideSheet);
    // 7 is not a known sheet type. The setter ignores it and keeps the side sheet from the line
    // above.
    provider.setType(static_cast<qmlenums::SheetType>(7));
    EXPECT_EQ(provider.type(), qmlenums::SheetType::sideSheet);
    KitScope kit;
    // The search climbs the parents, from the grandchild through a plain item to the provider.
    EXPECT_EQ(SheetProvider::of(&grandChild), &provider);
    EXPECT_EQ(kit.sheetTypeOf(&grandChild), qmlenums::SheetType::sideSheet);
    // Without a provider above, and for a null item too, the answer is an ordinary page.
    EXPECT_EQ(kit.sheetTypeOf(&outside), qmlenums::SheetType::page);
    EXPECT_EQ(kit.sheetTypeOf(nullptr), qmlenums::SheetType::page);
    EXPECT_FALSE(kit.safeNestedPop(&grandChild, u"x"_s)) << "no navigator above";
    EXPECT_FALSE(kit.safeNestedPop(nullptr));
}

using KitControlsTest = KitScene;

// The outline of a card by its type, selection and the pointer over it.
TEST_F(KitControlsTest, ACardsOutlineFollowsItsTypeSelectionAndHover)
{
    struct Case {
        CommonCardType type;
        // Selection changes the outline of a plain card only; a filled card has none in any of its
        // states.
        bool selected;
        const char* rest;    // palette role, or "primary"
        const char* hovered; // "primary60", "primary80" or "none"
    };
    const QList<Case> cases = {
        {CommonCardType::plain, false, "surfaceContainerHighest", "primary60"},
        {CommonCardType::plain, true, "primary", "primary80"},
        {CommonCardType::filled, false, "none", "none"},
        {CommonCardType::filled, true, "none", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.type)) + (c.selected ? " selected" : ""));
        // %1 and %2 are filled in per case. The type goes in as its number, so the QML needs no
        // enum name.
        load(QStringLiteral(R"(
            import QtQuick
            import Tovra.Views
            Item {
                property int presses: 0
                CommonCard {
                    objectName: "card"
                    x: 20; y: 20; width: 200; height: 100
                    type: %1
                    isSelected: %2
                    pressAction: function () { parent.presses++ }
                    info: ({ label: "Traffic", icon: "bolt" })
                    Item { implicitWidth: 50; implicitHeight: 30 }
                }
            }
        )")
                 .arg(int(c.type))
                 .arg(c.selected ? "true" : "false")
                 .toUtf8());
        QQuickItem* card = find(u"card"_s);
        QQuickItem* background = find(u"cardBackground"_s);
        ASSERT_TRUE(card && background);
        // The expected colours are read from the card's own palette, so the test does not depend
        // on the theme's actual values.
        const QObject* colors = card->property("colors").value<QObject*>();
        ASSERT_TRUE(colors);
        // The colour a role names: a palette role, the primary colour, or it
        // at alpha 153 or 204.
        auto expected = [&](const QString& role) -> QColor {
            // No outline means a fully transparent border colour, not a missing border.
            if (role == u"none"_s)
                return QColor(Qt::transparent);
            QColor primary = colors->property("primary").value<QColor>();
            if (role == u"primary60"_s)
                primary.setAlpha(153);
            else if (role == u"primary80"_s)
                primary.setAlpha(204);
            else if (role != u"primary"_s)
                return colors->property(role.toUtf8().constData()).value<QColor>();
            return primary;
        };
        auto border = [&] {
            // The border is a grouped property: an object of its own that holds the colour. It is
            // read again on each call, so the wait below sees the current value.
            return background->property("border").value<QObject*>()->property("color").value<QColor>();
        };
        // The card starts at 20, 20, so this point lies outside it. The click of the previous case
        // left the pointer over the card, which would start this case in the hovered state.
        QTest::mouseMove(&window, QPoint(5, 5));
        EXPECT_EQ(border().rgba(), expected(QString::fromLatin1(c.rest)).rgba());
        QTest::mouseMove(&window, QPoint(100, 60));
        // The hovered colour may need some time to arrive, so it is polled. The 20 seconds are
        // used up only when the test fails.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return border().rgba() == expected(QString::fromLatin1(c.hovered)).rgba(); }, 20000))
            << border().name(QColor::HexArgb).toStdString();
        click(card);
        // One click runs the action exactly once.
        EXPECT_EQ(root->property("presses").toInt(), 1);
        // The scene is dropped before the next case loads its own; card, background and colors
        // must not be used after this.
        root.reset();
    }
}

TEST_F(KitControlsTest, ACardWithoutAnActionIsDisabledAndAnAnimatedOneEntersThroughTheBox)
{
    load(R"(
        import QtQuick
        import Tovra.Views
        Column {
            CommonCard { objectName: "still"; width: 100; height: 50 }
            CommonCard { objectName: "animated"; width: 100; height: 50; enterAnimated: true; pressAction: function () {} }
        }
    )");
    QQuickItem* still = find(u"still"_s);
    ASSERT_TRUE(still);
    // A card becomes pressable by having a pressAction, so without one its button is disabled.
    EXPECT_FALSE(still->property("button").value<QQuickItem*>()->isEnabled());
    // Neither card has an info, so it does not matter which of the two headers find() returns.
    EXPECT_FALSE(find(u"cardInfoHeader"_s)->property("active").toBool()) << "no info, no header";
    QQuickItem* animated = find(u"animated"_s);
    QQuickItem* entrance = findItem(animated, u"cardEntrance"_s);
    ASSERT_TRUE(entrance);
    EXPECT_TRUE(animated->property("button").value<QQuickItem*>()->isEnabled());
    // The entrance runs by itself after loading, and its progress has to end at exactly 1.
    EXPECT_TRUE(QTest::qWaitFor([&] { return entrance->property("progress").toDouble() == 1.0; }, 20000));
}

TEST_F(KitControlsTest, TheLoadingStarIsAsLargeAsItsPlaceAllowsAndPulsesWhileItTurns)
{
    load(R"(
        import QtQuick
        import Tovra.Views
        Column {
            CommonCircleLoading { objectName: "low"; maximumHeight: 20 }
            CommonCircleLoading { objectName: "free" }
        }
    )");
    QQuickItem* low = find(u"low"_s);
    QQuickItem* free = find(u"free"_s);
    // Only "low" is limited, by its maximumHeight of 20; "free" takes the default of 32.
    EXPECT_EQ(low->size(), QSizeF(20, 20));
    EXPECT_EQ(free->size(), QSizeF(32, 32));
    EXPECT_EQ(findItem(low, u"loadingStar"_s)->size(), QSizeF(20, 20));

    // From 3 points up to 9 takes a second, and back another; it turns all
    // the while.
    auto* star = qobject_cast<StarShape*>(findItem(free, u"loadingStar"_s));
    ASSERT_TRUE(star);
    QElapsedTimer clock;
    // The animation is already running at some unknown point, so the clock starts only once the
    // star is near its 3 points.
    ASSERT_TRUE(QTest::qWaitFor([&] { return star->points() < 3.2; }, 20000));
    clock.start();
    const double turned = star->rotation();
    ASSERT_TRUE(QTest::qWaitFor([&] { return star->points() > 8.8; }, 20000));
    // Only lower bounds are checked, because a busy machine can make the animation late but not
    // early. 700 instead of 1000 leaves room for the ends that the 3.2 and 8.8 thresholds skip.
    EXPECT_GE(clock.elapsed(), 700);
    EXPECT_NE(star->rotation(), turned);
    ASSERT_TRUE(QTest::qWaitFor([&] { return star->points() < 3.2; }, 20000));
    // The clock was not restarted, so this covers the way up and the way back together.
    EXPECT_GE(clock.elapsed(), 1400);
    EXPECT_GE(star->points(), 3);
}

TEST_F(KitControlsTest, TheEmptyStateShowsTheThemedIllustrationAndTheErrorIconWithoutIt)
{
    QTemporaryDir dir;
    const QString big = dir.filePath(u"big.svg"_s);
    {
        // The block closes the file, so its bytes are written out before the scene reads it. The
        // same holds for the broken file below.
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte more than the limit, so the size alone has to cause the refusal.
        f.write(QByteArray(ThemeAwareSvg::maxAssetSize + 1, ' '));
    }
    const QString broken = dir.filePath(u"broken.svg"_s);
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The elements are never closed, so the file can be read but not parsed.
        f.write("<svg><g><g><g>");
    }
    // The accent is a colour that the illustration does not contain itself, so finding it in the
    // shown text proves the replacement. The three other pictures each fail for a different
    // reason: no file, too large, not valid.
    load(QStringLiteral(R"(
        import QtQuick
        import QtQuick.Controls.Material
        import Tovra.Views
        Item {
            Material.accent: "#123456"
            NullStatus {
                objectName: "empty"
                anchors.fill: parent
                label: "暂无数据"
                illustration: DataEmptyIllustration { objectName: "picture" }
            }
            Column {
                DataEmptyIllustration { objectName: "missing"; source: ":/assets/images/empty/none.svg" }
                DataEmptyIllustration { objectName: "big"; source: "%1" }
                DataEmptyIllustration { objectName: "broken"; source: "%2" }
            }
        }
    )")
             .arg(QUrl::fromLocalFile(big).toString(), QUrl::fromLocalFile(broken).toString())
             .toUtf8(),
         800, 600);
    auto* svg = qobject_cast<ThemeAwareSvg*>(findItem(find(u"picture"_s), u"illustrationPicture"_s));
    ASSERT_TRUE(svg);
    EXPECT_EQ(svg->status(), ThemeAwareSvg::Status::ready);
    EXPECT_TRUE(svg->shownText().contains(u"#123456"_s)) << "the primary colour";
    EXPECT_FALSE(svg->shownText().contains(u"#6750A4"_s));
    EXPECT_FALSE(findItem(find(u"picture"_s), u"illustrationError"_s)->isVisible());
    QQuickItem* label = find(u"nullStatusLabel"_s);
    EXPECT_EQ(label->property("text").toString(), u"暂无数据"_s);
    // 204 is 80 percent of 255: the label is drawn in the lighter form of its colour.
    EXPECT_EQ(label->property("color").value<QColor>().alpha(), 204);
    // A quarter of the way from the centre to the top.
    QQuickItem* column = find(u"nullStatusColumn"_s);
    // Half of the free height would centre the column, and a quarter less of that is 0.375. A
    // column 200 high would lie at 400 * 0.375 = 150 instead of 200.
    EXPECT_NEAR(column->y(), (600 - column->height()) * 0.375, 0.5);
    // Each failure ends in the same state: an error status and the icon in place of the picture.
    for (const QString& name : {u"missing"_s, u"big"_s, u"broken"_s}) {
        SCOPED_TRACE(name.toStdString());
        auto* bad = qobject_cast<ThemeAwareSvg*>(findItem(find(name), u"illustrationPicture"_s));
        EXPECT_EQ(bad->status(), ThemeAwareSvg::Status::error);
        EXPECT_TRUE(findItem(find(name), u"illustrationError"_s)->isVisible());
    }
    // TearDown() expects an empty list. This also drops any other warning the scene has given so
    // far.
    warnings.clear(); // the broken picture is reported by the SVG reader
}

TEST_F(KitControlsTest, ATextCutByItsEllipsisOffersItsWholeContentOnALongPress)
{
    load(R"(
        import QtQuick
        import Tovra.Views
        Column {
            TooltipText { objectName: "short"; width: 200; text: "Short" }
            TooltipText { objectName: "long"; width: 60; text: "A much longer label than fits" }
        }
    )");
    QQuickItem* shortText = find(u"short"_s);
    QQuickItem* longText = find(u"long"_s);
    EXPECT_FALSE(shortText->property("truncated").toBool());
    // The tip depends on this flag: 60 is too narrow for the text, while 200 holds the short one.
    EXPECT_TRUE(longText->property("truncated").toBool());
    auto* tip = longText->findChild<QObject*>(u"tooltipTextTip"_s);
    ASSERT_TRUE(tip);
    // Mouse events take window coordinates, so the point inside the label is mapped to the scene
    // first.
    const QPoint at = longText->mapToScene(QPointF(10, longText->height() / 2)).toPoint();
    QTest::mousePress(&window, Qt::LeftButton, {}, at);
    // The button is still down here, so the tip has to open during the press and not on the
    // release.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tip->property("visible").toBool(); }, 20000));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, at);
    EXPECT_EQ(tip->property("text").toString(), u"A much longer label than fits"_s);
    auto* shortTip = shortText->findChild<QObject*>(u"tooltipTextTip"_s);
    const QPoint shortAt = shortText->mapToScene(QPointF(10, shortText->height() / 2)).toPoint();
    QTest::mousePress(&window, Qt::LeftButton, {}, shortAt);
    // A tip that should not appear cannot be polled for, so the press is held for a fixed time and
    // the tip checked afterwards.
    QTest::qWait(1200);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, shortAt);
    EXPECT_FALSE(shortTip->property("visible").toBool());
}

TEST_F(KitControlsTest, ABackGuardThatSaysNoKeepsThePage)
{
    // The guard answers with a promise, so maybePop cannot know the result when it returns.
    // `asked` counts the questions and `answered` the calls of the function given to push().
    load(R"(
        import QtQuick
        import Tovra.Views
        KitNavigator {
            id: nav
            property bool allow: false
            property int asked: 0
            property int answered: 0
            initialItem: Item {}
            Component {
                id: guarded
                CommonPopScope {
                    shouldPop: function (context) {
                        nav.asked++
                        return new Promise(function (resolve) { resolve(nav.allow) })
                    }
                }
            }
            function open() { push(guarded, {}, function () { answered++ }) }
        }
    )");
    // Untyped QML functions take and return QVariant, so the calls have to name that type even
    // where the result is not needed.
    QVariant ignored;
    QMetaObject::invokeMethod(root.get(), "open", Q_RETURN_ARG(QVariant, ignored));
    ASSERT_EQ(root->property("depth").toInt(), 2);
    QMetaObject::invokeMethod(root.get(), "maybePop", Q_RETURN_ARG(QVariant, ignored), Q_ARG(QVariant, QVariant()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->property("asked").toInt() == 1; }, 20000));
    // `asked` goes up before the promise is resolved. The wait lets the answer arrive, since the
    // depth would still be 2 at this moment even if the page were about to go.
    QTest::qWait(50);
    EXPECT_EQ(root->property("depth").toInt(), 2) << "the guard said no";
    root->setProperty("allow", true);
    QMetaObject::invokeMethod(root.get(), "maybePop", Q_RETURN_ARG(QVariant, ignored), Q_ARG(QVariant, QVariant()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return root->property("depth").toInt() == 1; }, 20000));
    // Exactly one call after two attempts: the refused pop must not have reported a result.
    EXPECT_EQ(root->property("answered").toInt(), 1);
}

TEST_F(KitControlsTest, TheScaffoldsActionsAre4ApartWith8AfterAndAKeywordGoesOnce)
{
    // The keyword "a" is there twice, so the test can tell removing one entry from removing all
    // equal ones.
    load(R"(
        import QtQuick
        import Tovra.Views
        Column {
            CommonScaffold {
                objectName: "three"
                width: 400; height: 200
                title: "Rules"
                keywords: ["a", "b", "a"]
                actions: [
                    Rectangle { objectName: "action"; width: 40; height: 40 },
                    Rectangle { objectName: "action"; width: 40; height: 40 },
                    Rectangle { objectName: "action"; width: 40; height: 40 }
                ]
                body: Rectangle { objectName: "scaffoldContent" }
            }
            CommonScaffold { objectName: "none"; width: 400; height: 100; title: "Empty" }
        }
    )");
    QQuickItem* three = find(u"three"_s);
    QList<double> xs;
    for (QQuickItem* a : findItems(three, u"action"_s))
        xs.append(a->x());
    // Each action starts 40 + 4 after the one before it.
    EXPECT_EQ(xs, (QList<double>{0, 44, 88}));
    // Three actions, two gaps and the space after them: 3 * 40 + 2 * 4 + 8 = 136. Without actions
    // the 8 remain, as the next line shows.
    EXPECT_DOUBLE_EQ(findItem(three, u"kitActionRow"_s)->implicitWidth(), 136);
    EXPECT_DOUBLE_EQ(findItem(find(u"none"_s), u"kitActionRow"_s)->implicitWidth(), 8);
    EXPECT_DOUBLE_EQ(findItem(three, u"scaffoldTitleArea"_s)->height(), 56);
    EXPECT_FALSE(findItem(three, u"scaffoldProgress"_s)->isVisible());

    // Equal keywords are not merged: each entry has its own chip.
    EXPECT_EQ(findItems(three, u"scaffoldKeyword"_s).size(), 3);
    // Deleting the first "a" chip removes the first "a" only.
    click(findItem(findItems(three, u"scaffoldKeyword"_s).first(), u"chipDelete"_s));
    EXPECT_EQ(three->property("keywords").toStringList(), (QStringList{u"b"_s, u"a"_s}));
    // Deleting a keyword that is not in the list changes nothing.
    QMetaObject::invokeMethod(three, "deleteKeyword", Q_ARG(QVariant, u"zzz"_s));
    EXPECT_EQ(three->property("keywords").toStringList(), (QStringList{u"b"_s, u"a"_s}));
    EXPECT_FALSE(findItem(find(u"none"_s), u"scaffoldKeywords"_s)->isVisible()) << "no keywords, no strip";
    // The content fills what the bar and the strip leave.
    QQuickItem* content = findItem(three, u"scaffoldContent"_s);
    EXPECT_DOUBLE_EQ(content->width(), 400);
    // The lower edge in the scaffold's own coordinates equals its height of 200, however much the
    // title and the keywords take above it.
    EXPECT_DOUBLE_EQ(content->mapToItem(three, QPointF(0, content->height())).y(), 200);

    three->setProperty("loading", true);
    EXPECT_TRUE(findItem(three, u"scaffoldProgress"_s)->isVisible());
}

TEST_F(KitControlsTest, AGivenTitleBarIsShownAsItIsAndTheActionsAreNotUsed)
{
    load(R"(
        import QtQuick
        import Tovra.Views
        CommonScaffold {
            width: 400; height: 300
            appBar: Rectangle { objectName: "ownBar"; height: 40; color: "plum" }
            actions: [Rectangle { objectName: "action"; width: 40; height: 40 }]
            body: Item {}
        }
    )");
    QQuickItem* bar = find(u"ownBar"_s);
    ASSERT_TRUE(bar);
    // The bar sets no width itself; the scaffold stretches it to its own.
    EXPECT_DOUBLE_EQ(bar->width(), root->width());
    // Along the bottom of the 56-high title area.
    EXPECT_DOUBLE_EQ(bar->mapToItem(root.get(), QPointF(0, 0)).y(), 16);
    // The built-in title bar is not merely hidden: it is not in the scene at all.
    EXPECT_FALSE(find(u"scaffoldTitleBar"_s));
    QQuickItem* action = find(u"action"_s);
    // The action may be missing, invisible or outside a window; each of these counts as not shown.
    EXPECT_FALSE(action && action->isVisible() && action->window());
}

TEST_F(KitControlsTest, TheCompactThemesTightenTheirButton)
{
    // The buttons set no padding of their own, so the values read below come from the theme item
    // around them.
    load(R"(
        import QtQuick
        import QtQuick.Controls
        import Tovra.Views
        Row {
            CommonMinFilledButtonTheme { Button { objectName: "filled"; text: "Add" } }
            CommonMinIconButtonTheme { ToolButton { objectName: "icon"; icon.name: "add" } }
        }
    )");
    struct Case {
        const char* name;
        double side;
    };
    // The two themes differ only in the side padding, 8 for the filled button and 4 for the icon
    // button. Vertical padding and insets are 0 in both, so the button adds no height around its
    // content.
    for (const Case& c : {Case{"filled", 8}, Case{"icon", 4}}) {
        SCOPED_TRACE(c.name);
        QQuickItem* b = find(QString::fromLatin1(c.name));
        ASSERT_TRUE(b);
        EXPECT_DOUBLE_EQ(b->property("leftPadding").toDouble(), c.side);
        EXPECT_DOUBLE_EQ(b->property("rightPadding").toDouble(), c.side);
        EXPECT_DOUBLE_EQ(b->property("topPadding").toDouble(), 0);
        EXPECT_DOUBLE_EQ(b->property("topInset").toDouble(), 0);
        EXPECT_DOUBLE_EQ(b->property("bottomInset").toDouble(), 0);
    }
}

} // namespace
