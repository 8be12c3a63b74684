// The shell's shared controls in an offscreen window: what they show for the
// inputs they are given, in light and in dark, and that taps reach the
// callbacks only where there is one.
#include "display/display_kit.h"
#include "pages/tovra/brand/shell_box.h"
#include "pages/tovra/brand/shell_locale.h"
#include "pages/common/pages_scene.h"
#include "providers/global_state.h"
#include "support/test_locale_cell.h"
#include "support/wait_until.h"
#include "views/qml_singleton.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// Gives the scene a locale of its own and guards the theme, which lives in the global state and
// would otherwise carry over into later tests. The order of the members matters: the locale is
// built on the state, so the state comes first, and the scheme to restore is read before a test
// body can change it.
struct ShellControlsTest : PagesScene {
    StateContainer state;
    pages::brand::ShellLocale locale{state, testLocaleCell()};
    DisplayScheme before = globalState().theme().scheme();

    // The locale is registered with the engine before a test loads anything, so the controls find
    // it when they are created.
    ShellControlsTest() { provideSingleton(engine, locale); }
    // Puts the scheme back and passes on the text scale in use, which these tests do not change.
    void TearDown() override { globalState().buildTheme(before, globalState().theme().textScale()); }

    static void setBrightness(bool dark)
    {
        // Works on a copy of the scheme in use, so apart from the dark flag and the surface
        // everything stays as it was. Scenes already loaded follow the rebuilt theme, which the
        // tests use to check both looks on the same items.
        DisplayScheme scheme = globalState().theme().scheme();
        scheme.dark = dark;
        scheme.surface = dark ? QColor(0x12, 0x13, 0x18) : QColor(Qt::white);
        globalState().buildTheme(scheme, globalState().theme().textScale());
    }
    // The import has to stand before the root object. It brings in the attached ToolTip that one
    // of the bodies reads.
    void loadControls(const QString& body) { load(u"import QtQuick.Controls\n"_s + body); }
    QColor colour(const QString& name, const char* property = "color") const
    {
        QQuickItem* it = item(name);
        return it ? it->property(property).value<QColor>() : QColor();
    }
    void click(QQuickItem* target)
    {
        // A failed assertion here leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(target);
        // The click is sent to the window at the centre of the item, not to the item itself. A
        // disabled control is therefore tried the way a user would try it, and the caller need not
        // know where a Column put it.
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    }
};

// Builds an expected colour with its opacity given as a fraction. QColor compares 16-bit channels
// exactly, so the alpha must not pass through 8 bits: 0.1 would become 26/255, about 0.102, and no
// longer be equal.
QColor at(QRgb rgb, double opacity)
{
    QColor c = QColor::fromRgb(rgb);
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

TEST_F(ShellControlsTest, HeadersPlaceTheirPartsByWhatTheyAreGiven)
{
    // The first header has a label and a callback for its badge but no subtitle, so a hidden badge
    // can only come from the missing subtitle.
    loadControls(uR"(Column {
        width: 400
        PageHeader { objectName: "noSubtitle"; title: "账户"; updateLabel: "v2.0"; updateAction: () => {} }
        PageHeader { objectName: "full"; title: "账户"; subtitle: "已登录"; updateLabel: "v2.0"
                     action: RoundIconButton { objectName: "refresh"; iconName: "refresh"; pressAction: () => {} } }
        TovraSubPageHeader { objectName: "plainSub"; title: "规则"; backAction: () => {} }
    })"_s);
    QQuickItem* noSubtitle = item(u"noSubtitle"_s);
    QQuickItem* full = item(u"full"_s);
    ASSERT_TRUE(noSubtitle && full);
    EXPECT_FALSE(findItem(noSubtitle, u"headerBadge"_s)->isVisible()) << "no badge without a subtitle";
    EXPECT_TRUE(findItem(full, u"headerBadge"_s)->isVisible());
    EXPECT_EQ(findItem(full, u"badgeLabel"_s)->property("text").toString(), u"v2.0"_s);
    // The action sits at the end of the row; 18 below the row.
    QQuickItem* refresh = item(u"refresh"_s);
    ASSERT_TRUE(refresh);
    // The right edge of the button, mapped into the header, must meet the right edge of the
    // header.
    EXPECT_EQ(refresh->mapToItem(full, QPointF(refresh->width(), 0)).x(), full->width());
    // The row is as high as the taller of two things: the title, a gap of 5 and the subtitle row
    // together, or the action button. The 18 below is added to that.
    EXPECT_EQ(full->height(), std::max(findItem(full, u"headerTitle"_s)->height() + 5
                                           + findItem(full, u"headerSubtitleRow"_s)->height(),
                                       refresh->height())
                                  + 18);

    // Without an action an empty 48 x 48 place keeps the title centred.
    QQuickItem* sub = item(u"plainSub"_s);
    QQuickItem* place = findItem(sub, u"headerAction"_s);
    QQuickItem* back = findItem(sub, u"headerBack"_s);
    QQuickItem* title = findItem(sub, u"headerTitle"_s);
    ASSERT_TRUE(place && back && title);
    EXPECT_EQ(place->size(), QSizeF(48, 48));
    EXPECT_TRUE(place->childItems().isEmpty());
    EXPECT_EQ(back->width(), 48);
    // The back button of 48 and a gap of 12 put the title at 60. The same 60 is kept free on the
    // right, so the title is centred: a header 400 wide would leave it 280.
    EXPECT_EQ(title->x(), 48 + 12);
    EXPECT_EQ(title->width(), sub->width() - 2 * (48 + 12));
}

TEST_F(ShellControlsTest, CallbacksDecideEnabledAndColours)
{
    // The theme is set before loading, as the expected colours below hold for the light look only.
    setBrightness(false);
    // Controls come in pairs with and without a callback. The two tip properties copy the attached
    // tooltip texts to the root, where the test can read them by name; being bindings, they also
    // follow a later change of language.
    loadControls(uR"(Column {
        width: 400
        property int pressed: 0
        InlineActionButton { objectName: "inlineOn"; text: "复制"; iconName: "content_copy"; pressAction: () => parent.pressed++ }
        InlineActionButton { objectName: "inlineOff"; text: "复制"; iconName: "content_copy" }
        RoundIconButton { objectName: "roundDefault"; iconName: "refresh"; tooltip: "刷新"; pressAction: () => parent.pressed++ }
        RoundIconButton { objectName: "roundBlue"; iconName: "campaign"; iconColor: "#2563EB"; pressAction: () => {} }
        RoundIconButton { objectName: "roundOff"; iconName: "refresh" }
        PlainListTile { objectName: "tileOff"; iconName: "lock"; title: "修改密码" }
        UpdateBadge { id: badgeOn; objectName: "badgeOn"; label: "新版本"; tapAction: () => {} }
        UpdateBadge { id: badgeOff; objectName: "badgeOff"; label: "新版本" }
        property string tipOn: badgeOn.ToolTip.text
        property string tipOff: badgeOff.ToolTip.text
    })"_s);
    // Looks the fill up anew on each call, so it gives the present colour and not one read before
    // a change of theme.
    const auto fill = [&](const char* name) {
        return findItem(item(QString::fromLatin1(name)), u"buttonFill"_s)->property("color").value<QColor>();
    };
    EXPECT_EQ(fill("inlineOn"), at(0x2563EB, 0.1));
    EXPECT_EQ(fill("inlineOff"), at(0xF3F6FA, 0.72)) << "the field colour, not the blue tint";
    EXPECT_FALSE(item(u"inlineOff"_s)->isEnabled());
    EXPECT_FALSE(item(u"roundOff"_s)->isEnabled());
    EXPECT_FALSE(item(u"tileOff"_s)->isEnabled());

    const auto icon = [&](const char* name) {
        return findItem(item(QString::fromLatin1(name)), u"buttonIcon"_s)->property("color").value<QColor>();
    };
    EXPECT_EQ(icon("roundDefault"), QColor(0x0E, 0x77, 0x61)) << "the light brand text colour";
    EXPECT_EQ(icon("roundBlue"), QColor(0x25, 0x63, 0xEB));
    // The items stay loaded while the theme changes. The icon without a colour of its own must
    // follow, the one given a blue must not.
    setBrightness(true);
    EXPECT_EQ(icon("roundDefault"), QColor(0x35, 0xD3, 0x9C)) << "the dark brand text colour";
    EXPECT_EQ(icon("roundBlue"), QColor(0x25, 0x63, 0xEB));

    EXPECT_EQ(root->property("tipOn").toString(), u"发现新版本，点击更新"_s);
    EXPECT_EQ(root->property("tipOff").toString(), QString()) << "a plain pill explains nothing";
    EXPECT_FALSE(item(u"badgeOff"_s)->isEnabled());
    // Only the language in the state is changed. The text must follow through its binding, with no
    // reload.
    state.set(testLocaleCell(), Locale{u"en"_s, {}, {}});
    EXPECT_EQ(root->property("tipOn").toString(), u"New version available"_s);

    // Four clicks, of which two land on controls without a callback, so the count must be exactly
    // 2. A higher count would mean that a disabled control lets taps through to something that
    // counts them.
    click(item(u"inlineOn"_s));
    click(item(u"inlineOff"_s));
    click(item(u"roundDefault"_s));
    click(item(u"roundOff"_s));
    EXPECT_EQ(root->property("pressed").toInt(), 2);
}

TEST_F(ShellControlsTest, SectionsAndTiles)
{
    setBrightness(false);
    // The first section has no title and holds a full row, a divider and a bare row; the second
    // has a title and a plain item of known height, which makes its total height easy to work out.
    loadControls(uR"(Column {
        width: 400
        SettingsSection {
            objectName: "untitled"
            PlainListTile { objectName: "tile"; width: parent.width; iconName: "lock"; title: "修改密码"; subtitle: "定期更换"
                            trailing: Rectangle { objectName: "chevron"; width: 24; height: 24 }
                            tapAction: () => {} }
            SettingsDivider {}
            PlainListTile { objectName: "bare"; width: parent.width; iconName: "logout"; title: "退出" }
        }
        SettingsSection { objectName: "titled"; title: "账户"; Item { width: 10; height: 40 } }
    })"_s);
    QQuickItem* untitled = item(u"untitled"_s);
    QQuickItem* card = findItem(untitled, u"sectionCard"_s);
    ASSERT_TRUE(untitled && card);
    EXPECT_EQ(card->y(), 0) << "no title: the card comes first";
    // The section keeps 22 free below its card.
    EXPECT_EQ(untitled->height(), card->height() + 22);
    EXPECT_EQ(item(u"bare"_s)->height(), 70) << "the least height of a row";
    // The card adds nothing of its own to the height: it is the first row, the divider of 1 and
    // the bare row at its least height of 70.
    EXPECT_EQ(card->height(), item(u"tile"_s)->height() + 1 + 70);

    QQuickItem* titled = item(u"titled"_s);
    QQuickItem* titledCard = findItem(titled, u"sectionCard"_s);
    QQuickItem* title = findItem(titled, u"sectionTitle"_s);
    EXPECT_EQ(titledCard->y(), title->height());

    // The card's fill: the scheme's surface containers in light (here the
    // surface, which stands in for the containers it lacks), slate in dark.
    const auto firstStop = [&] {
        // The stops arrive as a list of maps, as QML passes them. An empty list gives an invalid
        // colour, which fails the comparison instead of reading past the end.
        const QVariantList stops = findItem(card, u"glassFill"_s)->property("stops").toList();
        return stops.isEmpty() ? QColor() : stops.first().toMap().value(u"color"_s).value<QColor>();
    };
    // White is the surface setBrightness(false) has set, drawn here at an opacity of 0.74.
    EXPECT_EQ(firstStop(), at(0xFFFFFF, 0.74));
    setBrightness(true);
    EXPECT_EQ(firstStop(), at(0x263140, 0.7));
    // Checked after the change to dark: title, the item of 40 and the 22 below still make up the
    // whole height.
    EXPECT_EQ(titled->height(), title->height() + 40 + 22);

    // The tile: the trailing view at the end, the subtitle only when given.
    QQuickItem* tile = item(u"tile"_s);
    QQuickItem* chevron = item(u"chevron"_s);
    ASSERT_TRUE(tile && chevron);
    // The point (24, 0) is the right edge of the trailing view, which must stop 22 short of the
    // end of the row.
    EXPECT_EQ(chevron->mapToItem(tile, QPointF(24, 0)).x(), tile->width() - 22);
    EXPECT_TRUE(findItem(tile, u"tileSubtitle"_s)->isVisible());
    EXPECT_FALSE(findItem(item(u"bare"_s), u"tileSubtitle"_s)->isVisible());
}

// The painted box: fill and border inside its box, shadows outside it.
TEST_F(ShellControlsTest, ShellBoxPaintsFillBorderAndShadow)
{
    // The negative margins make the item larger than the card by the box's own margin on each
    // side, so the visible box covers the card exactly: x 100 to 300, y 80 to 200. The list of
    // shadows also holds an entry with an unreadable colour and one that is no map at all; the box
    // has to paint its good shadow all the same.
    loadControls(uR"(Rectangle {
        color: "white"
        Item {
            id: card
            x: 100; y: 80; width: 200; height: 120
            ShellBox {
                objectName: "box"
                anchors.fill: parent
                anchors.margins: -margin
                radius: 20
                stops: [{ position: 0, color: "#ff0000" }, { position: 1, color: "#0000ff" }]
                borderColor: "#00ff00"; borderWidth: 2
                shadows: [{ color: "#000000", x: 0, y: 12, blur: 10, spread: 0 }, { color: "broken" }, 7]
            }
        }
    })"_s);
    QQuickItem* box = item(u"box"_s);
    ASSERT_TRUE(box);
    const double margin = box->property("margin").toDouble();
    EXPECT_GT(margin, 12) << "room for the shadow's offset and blur";
    QImage frame;
    // Grabs until the centre is no longer white, which means the box has been painted. The last
    // grab stays in frame, and all the checks below read that one picture.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            frame = window.grabWindow();
            return !frame.isNull() && frame.pixelColor(200, 140) != QColor(Qt::white);
        },
        int(hangGuard.count())));
    const QColor middle = frame.pixelColor(200, 140);
    // At the centre red and blue should each be near half of 255; 60 leaves ample room for
    // rounding and blending.
    EXPECT_GT(middle.red(), 60);
    EXPECT_GT(middle.blue(), 60) << "half way along the diagonal gradient";
    // This point is 10 right of and 20 below the corner of the card, about 0.08 of the way from
    // corner to corner, so red must still clearly outweigh blue.
    const QColor nearStart = frame.pixelColor(110, 100);
    EXPECT_GT(nearStart.red(), 3 * nearStart.blue()) << "red at the top-left end";
    // Row 81 is the second of the two rows the border takes up at the top edge.
    EXPECT_GT(frame.pixelColor(200, 81).green(), 200) << "the border";
    // Row 208 is 8 below the card, inside the part the shadow uncovers by moving down 12. It need
    // only be a little darker than white.
    EXPECT_LT(frame.pixelColor(200, 80 + 120 + 8).lightness(), 250) << "shadow below the box";
    // Row 74 is 6 above the card, while the edge of the shadow itself has moved down to 92.
    EXPECT_EQ(frame.pixelColor(200, 80 - 6), QColor(Qt::white)) << "no shadow above it (offset down)";
    // The corner's circle has its centre at (120, 100) and a radius of 20. This pixel is about 26
    // away from it, so it lies outside the rounded shape although it is inside the card's
    // rectangle.
    EXPECT_EQ(frame.pixelColor(101, 81), QColor(Qt::white)) << "the rounded corner is left out";
}

// The pictures kept so that boxes shown again are not painted again stay
// within their bounds however many looks pass: each size a window is
// resized through is one.
TEST_F(ShellControlsTest, BoxPicturesKeptForLaterStayBounded)
{
    // Each of the 48 boxes has its own height, from 200 to 247, so no two can share one picture of
    // the whole box.
    loadControls(uR"(Flow {
        width: 4000
        Repeater {
            model: 48
            Item {
                required property int index
                width: 300; height: 200 + index
                ShellBox {
                    anchors.fill: parent
                    anchors.margins: -margin
                    radius: 20
                    color: "white"
                    shadows: [{ color: "#40000000", x: 0, y: 8, blur: 24, spread: 0 }]
                }
            }
        }
    })"_s);
    // Grabbing renders the scene before it returns, so the pictures have been painted when the
    // next line asks for their size.
    ASSERT_FALSE(window.grabWindow().isNull());
    // The boxes and their shadows painted here make about 48 MiB.
    const qsizetype kept = pages::brand::ShellBox::keptImageBytes();
    // The limit is a quarter of what was painted. The check after it is needed too, as a box that
    // keeps nothing would also pass this one.
    EXPECT_LE(kept, 12 * 1024 * 1024) << kept << " bytes";
    EXPECT_GT(kept, 0) << "nothing is kept to be shown again";
}

// A card's shadows are blurred once for their look and shared: a card shown
// again, at another size (a window being resized) or in another place does
// not blur them again; another look (radius, colour) does. The picture kept
// for it is small, however large the card.
TEST_F(ShellControlsTest, CardShadowsAreBlurredOncePerLook)
{
    // The look and number of the cards hang on properties of the root, so that each step below can
    // change one thing with setProperty().
    loadControls(uR"(Item {
        property int shown: 1
        property real cardWidth: 700
        property real cardRadius: 23
        property color shade: "#3a102030"
        Repeater {
            model: shown
            Item {
                x: 40; y: 40; width: cardWidth; height: 820
                ShellBox {
                    anchors.fill: parent
                    anchors.margins: -margin
                    radius: cardRadius
                    color: "white"
                    shadows: [{ color: shade, x: 0, y: 16, blur: 34, spread: -12 },
                              { color: "#1417C48B", x: 0, y: 12, blur: 40, spread: -22 }]
                }
            }
        }
    })"_s);
    // A changed property is not painted until a frame is rendered, so every step has to grab the
    // window before it reads the counter.
    const auto drawn = [&] { return !window.grabWindow().isNull(); };
    ASSERT_TRUE(drawn());
    // The counter belongs to the class and not to one box, so earlier tests may have raised it.
    // Only differences from this value mean anything.
    const qint64 first = pages::brand::ShellBox::shadowBlurs();
    // Taken once the first look has been painted, so the limit at the end applies to what the
    // steps add: 3 * 512 KiB, or 1.5 MiB.
    const qsizetype kept = pages::brand::ShellBox::keptImageBytes();

    // The steps build on one another and their order matters. Setting shown to 0 removes the card,
    // so that showing it again creates a new box which has to find the kept shadows; the later
    // steps run at the narrower width.
    const struct {
        const char* step;
        const char* property;
        QVariant value;
        bool blursAgain;
    } steps[] = {
        {"closed", "shown", 0, false},
        {"shown again", "shown", 1, false},
        {"narrower", "cardWidth", 560, false},
        {"two of them", "shown", 2, false},
        {"another radius", "cardRadius", 18, true},
        {"another colour", "shade", QColor(u"#50203040"_s), true},
    };
    qint64 before = first;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        root->setProperty(s.property, s.value);
        ASSERT_TRUE(drawn());
        const qint64 now = pages::brand::ShellBox::shadowBlurs();
        // For a new look any rise will do, since the card has two shadows and the number of blurs
        // is not fixed here. For a known look the count must not move at all.
        if (s.blursAgain)
            EXPECT_GT(now, before);
        else
            EXPECT_EQ(now, before);
        // Each step is measured against the one before, so a blur counts only for the step that
        // caused it.
        before = now;
    }
    // For each of the three looks only the shared picture of the shadows is
    // kept, far smaller than one of the card's size (about 3.4 MiB).
    EXPECT_LT(pages::brand::ShellBox::keptImageBytes() - kept, 3 * 512 * 1024);
}

// What the box shows of its shadows, made from the shared smaller picture,
// is to the pixel what blurring them at the box's own size gives.
TEST(ShellBoxShadows, SameAsBlurredAtTheBoxSize)
{
    const QVariantMap glass{{u"color"_s, u"#4d000000"_s}, {u"y"_s, 16}, {u"blur"_s, 34}, {u"spread"_s, -12}};
    const QVariantMap tint{{u"color"_s, u"#1417C48B"_s}, {u"y"_s, 12}, {u"blur"_s, 40}, {u"spread"_s, -22}};
    // Besides plain cards, the cases cover a size that is no whole number of pixels, a shift to
    // the left with growth, no blur, and boxes with little straight edge. At 70 by 70 with a
    // radius of 30 only 10 remain between two corners, hardly anything to stretch a smaller
    // picture across.
    const struct {
        const char* name;
        QVariantList shadows;
        double radius;
        QSizeF box;
    } cases[] = {
        {"card", {glass, tint}, 24, {664, 790}},
        {"fractional size", {glass, tint}, 26, {300.5, 200.25}},
        {"moved left, grown",
         {QVariantMap{{u"color"_s, u"#000000"_s}, {u"x"_s, -9}, {u"blur"_s, 5}, {u"spread"_s, 4}}},
         12,
         {400, 90}},
        {"sharp", {QVariantMap{{u"color"_s, u"#80000000"_s}, {u"x"_s, 3}, {u"y"_s, 3}}}, 8, {250, 250}},
        {"wide and low", {glass}, 40, {600, 60}},
        {"too small for a band", {tint}, 30, {70, 70}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pages::brand::ShellBox box;
        box.setRadius(c.radius);
        box.setShadows(c.shadows);
        // The margin depends on the shadows, so it is read after they are set and before the size,
        // which has to include it on both sides.
        const double margin = box.margin();
        box.setSize(QSizeF(c.box.width() + 2 * margin, c.box.height() + 2 * margin));
        // The picture has whole pixels, while the rectangle passed to blurredShadows() below keeps
        // the fraction. For 300.5 by 200.25 both ways must round alike to match.
        const QSize size = box.size().toSize();
        QImage shown(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents, so it is cleared before anything is blended onto
        // it.
        shown.fill(Qt::transparent);
        {
            // The painter lives in its own block so that it has finished with the picture before
            // the comparison. The box is given no fill or border, so what it paints is its shadows
            // alone.
            QPainter painter(&shown);
            box.paint(&painter);
        }
        // The shadows are taken as the box has parsed them, so a difference can only come from the
        // painting and not from reading the maps.
        const QImage blurred = pages::brand::ShellBox::blurredShadows(size, QRectF(QPointF(margin, margin), c.box),
                                                                      c.radius, box.parsedShadows());
        EXPECT_EQ(shown, blurred);
    }
}

// A sheen laid over the fill looks as a second box of the same shape with
// the sheen's stops laid over the first does.
TEST(ShellBoxSheen, LooksAsASecondBoxOverTheFill)
{
    const auto stop = [](double position, const char* colour) {
        return QVariantMap{{u"position"_s, position}, {u"color"_s, QString::fromLatin1(colour)}};
    };
    const QVariantList fill{stop(0, "#bcffffff"), stop(1, "#94f3f5f8")};
    // The sheen is fully transparent at 0.42 and has a faint tint at the end, so the fill must
    // show unchanged at one point and mixed on both sides of it.
    const QVariantList sheen{stop(0, "#66ffffff"), stop(0.42, "#00ffffff"), stop(1, "#0717c48b")};
    const QSizeF size(301.5, 217);
    const auto painted = [&](const QList<pages::brand::ShellBox*>& boxes) {
        // The width of 301.5 rounds to 302. The extra pixel each way keeps the edge of the box
        // inside the picture.
        QImage image(size.toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // The boxes are painted in the order of the list onto one picture, so a later box lies
        // over an earlier one.
        for (pages::brand::ShellBox* box : boxes)
            box->paint(&painter);
        return image;
    };
    pages::brand::ShellBox tint;
    pages::brand::ShellBox over;
    pages::brand::ShellBox both;
    for (pages::brand::ShellBox* box : {&tint, &over, &both}) {
        // All three get the same radius and size, so their rounded edges cover the same pixels by
        // the same amounts.
        box->setRadius(24);
        box->setSize(size);
    }
    tint.setStops(fill);
    over.setStops(sheen);
    both.setStops(fill);
    both.setSheenStops(sheen);
    // The match is exact, to the pixel: one box with fill and sheen against the fill with the
    // sheen painted over it.
    EXPECT_EQ(painted({&both}), painted({&tint, &over}));
}

// What the box reports it paints holds every pixel it paints: a picture of
// the box cut to it loses no shadow, and leaves out the empty band on the
// sides a shadow does not reach.
TEST(ShellBoxPaintedRect, HoldsEveryPaintedPixelAndLittleElse)
{
    // The flag smaller marks the cases in which the reported rectangle must be less than the whole
    // item. Without shadows nothing is asked of its area, only that it holds what is drawn.
    const struct {
        const char* name;
        QVariantList shadows;
        bool smaller;
    } cases[] = {
        {"none", {}, false},
        {"moved down", {QVariantMap{{u"color"_s, u"#000000"_s}, {u"y"_s, 16}, {u"blur"_s, 34}, {u"spread"_s, -12}}}, true},
        {"two, shrunk",
         {QVariantMap{{u"color"_s, u"#4d000000"_s}, {u"y"_s, 16}, {u"blur"_s, 34}, {u"spread"_s, -12}},
          QVariantMap{{u"color"_s, u"#1417C48B"_s}, {u"y"_s, 12}, {u"blur"_s, 40}, {u"spread"_s, -22}}},
         true},
        {"moved left, grown", {QVariantMap{{u"color"_s, u"#000000"_s}, {u"x"_s, -9}, {u"blur"_s, 5}, {u"spread"_s, 4}}},
         true},
        {"sharp", {QVariantMap{{u"color"_s, u"#000000"_s}, {u"x"_s, 3}, {u"y"_s, 3}}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pages::brand::ShellBox box;
        box.setRadius(26);
        // With a fill the box itself is painted too, so the pixels found below include the box and
        // not just its shadows.
        box.setColor(Qt::white);
        box.setShadows(c.shadows);
        const double margin = box.margin();
        box.setSize(QSizeF(300 + 2 * margin, 200 + 2 * margin));
        QImage image(box.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            box.paint(&painter);
        }
        // Starts as a null rectangle, which gives way to the first pixel joined to it, and grows
        // to the bounds of all pixels with any alpha. Even the faintest edge of a blur counts, as
        // cutting it off would show.
        QRect drawn;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0)
                    drawn |= QRect(x, y, 1, 1);
        // The box was painted at the origin without scaling, so its own coordinates and the pixels
        // of the picture can be compared directly.
        const QRectF painted = box.paintedRect();
        EXPECT_TRUE(painted.contains(drawn.toRectF())) << "drawn outside what it reports";
        const QRectF box300(margin, margin, 300, 200);
        EXPECT_TRUE(painted.contains(box300));
        // Holding everything would also be true of the whole item. Comparing the areas makes sure
        // that the rectangle is really tighter where a shadow leaves a side free.
        if (c.smaller) {
            EXPECT_LT(painted.width() * painted.height(), box.width() * box.height())
                << "a shadow moved or shrunk leaves part of the margin empty";
        }
    }
}

} // namespace
