// The shell's sidebar, backdrop, logo and support buttons offscreen: what
// each width and state shows, where it sits, and what a tap reports.
#include "pages/tovra/brand/shell_locale.h"

#include "pages/tovra/brand/shell_theme.h"
#include "pages/common/pages_scene.h"
#include "pages/brand/shell_brightness.h"
#include "providers/global_state.h"
#include "support/test_locale_cell.h"
#include "support/wait_until.h"

#include <QColor>
#include <QJSValue>
#include <QFont>
#include <QQmlListReference>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

using namespace tovra;
using namespace tovra::pages::brand;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// Each test loads a QML body into an offscreen window, changes properties or sends clicks, and
// reads back geometry, colours and signals from items found by object name. A scene must be loaded
// before sidebar(), entry() or any helper built on them is used. Language changes go through the
// shared `cells` container that the locale singleton was built on, while brightness is set by a
// static call and can be chosen before there is a scene. Changes of width or address also wait for
// a frame, so that the rectangles read afterwards are laid out.
struct SidebarTest : PagesScene {
    StateContainer cells;
    // Must stay below `cells`: members are initialised in declaration order, and this constructor
    // takes the container.
    ShellLocale locale{cells, testLocaleCell()};
    ShellBrightness brightness;

    // Provided here so that the engine already has the locale when a test loads its first scene.
    SidebarTest() { provideSingleton(engine, locale); }

    static void setDark(bool dark) { ShellBrightness::set(dark); }
    void setEnglish(bool english)
    {
        cells.set(testLocaleCell(), english ? Locale{u"en"_s, {}, {}} : Locale{u"zh"_s, {}, u"CN"_s});
    }

    // In a scene tall enough for the sidebar's every entry.
    void loadTall(const QString& body)
    {
        loadScene(("import QtQuick\nimport Tovra.Pages\n" + body).toUtf8(), 420, 640);
    }
    // The sidebar with the shell's own list of pages.
    static QString sidebarScene()
    {
        // Two sibling objects, so the caller must wrap them in one root item, which also gives the
        // sidebar its height.
        return uR"(
        ShellPages { id: shellPages }
        Sidebar { objectName: "sidebar"; height: parent.height; pages: shellPages })"_s;
    }
    void loadSidebar() { loadTall(u"Item {"_s + sidebarScene() + u"}"_s); }
    // Layouts settle when a frame is made: waits for the next one.
    void settle()
    {
        // The spy exists before the frame is asked for, so the swap cannot slip by unseen.
        QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
        // An idle window may draw nothing on its own; without this request the wait could run out.
        window.update();
        // A fatal assertion leaves only this helper; the calling test carries on with the failure
        // recorded.
        ASSERT_TRUE(swapped.wait(2000));
    }
    QQuickItem* sidebar() const { return item(u"sidebar"_s); }
    QQuickItem* entry(int page) const { return item(u"sidebarPage"_s + QString::number(page)); }
    QQuickItem* in(QQuickItem* from, const char* name) const { return findItem(from, QString::fromLatin1(name)); }
    // A missing item counts as not shown, and an item under a hidden parent does too, so false
    // covers both cases.
    static bool shows(QQuickItem* it) { return it && it->isVisible(); }
    // The item's rectangle in the sidebar's coordinates.
    QRectF rectOf(QQuickItem* it) const
    {
        // Only the origin is mapped and the size is the item's own, so this holds for items that
        // are neither scaled nor rotated.
        return QRectF(it->mapToItem(sidebar(), QPointF(0, 0)), QSizeF(it->width(), it->height()));
    }
    void click(QQuickItem* it)
    {
        // Aims at the middle across but 10 below the top, so the item has to be taller than that.
        // Scene coordinates serve as window coordinates here.
        QTest::mouseClick(&window, Qt::LeftButton, {}, it->mapToScene(QPointF(it->width() / 2, 10)).toPoint());
    }
    void setWide(bool wide, const QVariant& email)
    {
        // Both properties change before the one wait, so a single frame settles them together.
        sidebar()->setProperty("wide", wide);
        sidebar()->setProperty("email", email);
        settle();
    }
};

TEST_F(SidebarTest, WideShowsNamesLabelsAndTheKnownAddressNarrowOnlyIconsWithTheirTooltips)
{
    loadSidebar();
    // The entries fill the width between the insets: 204 - 2 * 18 = 168 when wide and 78 - 2 * 12
    // = 54 when narrow. The address box needs both the wide form and a non-empty address; an
    // invalid variant, a null and an empty string each keep it hidden.
    const struct {
        bool wide;
        QVariant email;
        qreal width;
        qreal inset;
        bool accountBox;
    } cases[] = {
        {true, u"me@example.com"_s, 204, 18, true},           {true, QVariant(), 204, 18, false},
        {true, QVariant::fromValue(nullptr), 204, 18, false}, {true, u""_s, 204, 18, false},
        {false, u"me@example.com"_s, 78, 12, false},
    };
    const QStringList labels{u"首页"_s, u"商城"_s, u"个人中心"_s, u"设置"_s};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wide << " " << c.email.toString().toStdString());
        setWide(c.wide, c.email);
        EXPECT_EQ(sidebar()->width(), c.width);
        EXPECT_EQ(shows(in(sidebar(), "brandName")), c.wide);
        // The logo starts the brand row when wide and is centred when narrow.
        const QRectF logo = rectOf(in(sidebar(), "sidebarLogo"));
        EXPECT_EQ(logo.size(), QSizeF(46, 46));
        EXPECT_EQ(logo.top(), 24);
        EXPECT_EQ(c.wide ? logo.left() : logo.center().x(), c.wide ? c.inset : c.width / 2);

        // The logo ends at 24 + 46 = 70, so the entries start at 100, 159, 218 and 277. Each takes
        // 59, of which its box fills 52, leaving 7 over.
        qreal y = logo.bottom() + 30;
        for (int page = 0; page < 4; ++page) {
            SCOPED_TRACE(page);
            QQuickItem* e = entry(page);
            ASSERT_TRUE(e);
            EXPECT_EQ(rectOf(e), QRectF(c.inset, y, c.width - 2 * c.inset, 59));
            EXPECT_EQ(in(e, "navBox")->height(), 52);
            y += 59;
            EXPECT_EQ(shows(in(e, "navLabel")), c.wide);
            // The label keeps its text even while hidden, so this holds in both widths.
            EXPECT_EQ(in(e, "navLabel")->property("text").toString(), labels[page]);
            // An entry has a tooltip only when its name is not on view; the support entry below
            // keeps its tooltip in both forms.
            EXPECT_EQ(e->property("toolTipText").toString(), c.wide ? QString() : labels[page]);
            const QRectF tile = rectOf(in(e, "navTile"));
            EXPECT_EQ(tile.size(), QSizeF(34, 34));
            // Wide, the tile starts at 18 + 12 = 30; narrow, it is centred at 39, in line with the
            // logo.
            EXPECT_EQ(c.wide ? tile.left() : tile.center().x(), c.wide ? c.inset + 12 : c.width / 2);
        }

        QQuickItem* support = item(u"sidebarSupport"_s);
        QQuickItem* box = item(u"accountBox"_s);
        EXPECT_EQ(shows(in(support, "supportLabel")), c.wide);
        EXPECT_EQ(support->property("toolTipText").toString(), u"在线客服"_s);
        EXPECT_EQ(support->height(), 46);
        EXPECT_EQ(shows(box), c.accountBox);
        // The last of them ends 24 above the bottom; the address box follows
        // the support entry after 10.
        const QRectF supportRect = rectOf(support);
        if (c.accountBox) {
            const QRectF boxRect = rectOf(box);
            EXPECT_EQ(boxRect.top(), supportRect.bottom() + 10);
            EXPECT_EQ(boxRect.bottom(), sidebar()->height() - 24);
            EXPECT_EQ(boxRect.width(), c.width - 2 * c.inset);
            EXPECT_EQ(in(box, "accountEmail")->property("text").toString(), c.email.toString());
        } else {
            EXPECT_EQ(supportRect.bottom(), sidebar()->height() - 24);
        }
    }
}

TEST_F(SidebarTest, TheCurrentPageIsSelectedAndEveryTapIsReportedEvenOnTheCurrentPage)
{
    loadSidebar();
    // The signal is matched by its signature text, since the test has only a QQuickItem pointer
    // and no C++ member to name.
    QSignalSpy chosen(sidebar(), SIGNAL(pageSelected(int)));
    for (const bool wide : {true, false}) {
        setWide(wide, u"me@example.com"_s);
        for (int current = 0; current < 4; ++current) {
            SCOPED_TRACE(testing::Message() << wide << " page " << current);
            sidebar()->setProperty("page", current);
            for (int page = 0; page < 4; ++page)
                EXPECT_EQ(entry(page)->property("selected").toBool(), page == current) << page;
            // Drops whatever setting the page may have emitted, so that the taps alone are
            // counted.
            chosen.clear();
            // The current page first, then its neighbour, wrapping round: for page 3 the taps go
            // to 3 and then 0.
            for (int page : {current, (current + 1) % 4}) {
                click(entry(page));
                ASSERT_EQ(chosen.size(), 1);
                // Taking the entry out empties the spy again, so the size check holds for the next
                // tap.
                EXPECT_EQ(chosen.takeFirst().at(0).toInt(), page);
            }
            // Reporting is all it does: the page shown is the caller's.
            EXPECT_EQ(sidebar()->property("page").toInt(), current);
        }
    }
}

TEST_F(SidebarTest, TheSelectedEntryEasesIntoTheBrandTint)
{
    loadSidebar();
    const auto colour = [&](int page, const char* part) {
        return in(entry(page), part)->property("color").value<QColor>();
    };
    // An alpha of 0.12 is 30.6 of 255, rounded to 31. The comparisons use rgba(), which compares
    // at 8 bits a channel.
    const QColor tint = QColor(0x17, 0xC4, 0x8B, qRound(0.12 * 255));
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        setDark(dark);
        // Worked out anew on each pass, after setDark, because it is taken from the global theme's
        // current scheme.
        const QColor variant = tovraThemeData(shellSchemeOf(globalState().theme().scheme())).scheme.onSurfaceVariant;
        // A different page on each pass, so the second one also starts from an entry that was not
        // selected. Entry 0 is never picked and serves as the unselected one.
        const int page = dark ? 3 : 2;
        // The check that follows runs before the event loop does, so the animation has had no
        // chance to advance.
        sidebar()->setProperty("page", page);
        // It eases in rather than jumping.
        EXPECT_NE(colour(page, "navBox").rgba(), tint.rgba());
        EXPECT_TRUE(QTest::qWaitFor([&] { return colour(page, "navBox").rgba() == tint.rgba(); },
                                    int(test::hangGuard.count())));
        EXPECT_EQ(colour(page, "navIcon"), dark ? QColor(0x35, 0xD3, 0x9C) : QColor(0x0E, 0x77, 0x61))
            << "the brand text colour";
        EXPECT_EQ(colour(page, "navLabel"), colour(page, "navIcon"));
        // Only the alpha matters for a cleared fill; its other channels do not show.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return colour(0, "navBox").alpha() == 0 && colour(0, "navTile").alpha() == 0; },
                            int(test::hangGuard.count())));
        EXPECT_EQ(colour(0, "navIcon"), variant);
        EXPECT_EQ(colour(0, "navLabel"), variant);
        EXPECT_EQ(in(entry(page), "navLabel")->property("font").value<QFont>().weight(), QFont::DemiBold);
        EXPECT_EQ(in(entry(0), "navLabel")->property("font").value<QFont>().weight(), QFont::Medium);
    }
}

// On a dark start the run's dark theme reaches the shell just after the
// sidebar was built with the light one: the selected tile is drawn in the
// theme it has now, never eased over from the other theme's colour, while
// a selection still eases (above).
TEST_F(SidebarTest, TheSelectedTileTakesTheThemeItIsDrawnInAtOnce)
{
    const auto colour = [&](const char* part) { return in(entry(1), part)->property("color").value<QColor>(); };
    const auto glass = [](bool dark) { return dark ? QColor(0x27, 0x31, 0x3D) : QColor(Qt::white); };
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark);
        // Starts in the opposite theme and builds a fresh sidebar, so each direction of the switch
        // is tried from a finished selection.
        setDark(!dark);
        loadSidebar();
        sidebar()->setProperty("page", 1);
        // Its selection has eased in whole.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // rgb() leaves the alpha out, so the colour is compared exactly and the alpha
                // separately, within a small tolerance for its stored precision.
                return colour("navTile").rgb() == glass(!dark).rgb()
                       && std::abs(colour("navTile").alphaF() - 0.72) < 0.01;
            },
            int(test::hangGuard.count())));
        const QColor before = colour("navIcon");

        setDark(dark);
        // The icon's colour proves that the switch has arrived; without that, the tile's checks
        // would say nothing about how it follows the theme.
        ASSERT_NE(colour("navIcon"), before) << "the theme did not reach the tile";
        // Read in the same turn: nothing has been stepped since.
        EXPECT_EQ(colour("navTile").rgb(), glass(dark).rgb()) << colour("navTile").name(QColor::HexArgb).toStdString();
        EXPECT_NEAR(colour("navTile").alphaF(), 0.72, 0.01);
    }
}

TEST_F(SidebarTest, TheTextsSpeakTheLocale)
{
    loadSidebar();
    // The narrow form is needed because the entries' tooltips are empty when wide.
    setWide(false, QVariant());
    const struct {
        bool english;
        QStringList labels;
        QString support;
    } cases[] = {
        {true, {u"Home"_s, u"Store"_s, u"Account"_s, u"Settings"_s}, u"Support"_s},
        {false, {u"首页"_s, u"商城"_s, u"个人中心"_s, u"设置"_s}, u"在线客服"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.english);
        // The same scene is kept and nothing is waited for, so the texts must follow the locale at
        // once, to English and back.
        setEnglish(c.english);
        for (int page = 0; page < 4; ++page)
            EXPECT_EQ(entry(page)->property("toolTipText").toString(), c.labels[page]);
        EXPECT_EQ(item(u"sidebarSupport"_s)->property("toolTipText").toString(), c.support);
    }
}

TEST_F(SidebarTest, TheAddressIsShownAsPlainTextOnOneLine)
{
    loadSidebar();
    // Markup in an address from outside would draw a picture (or fetch one)
    // if it were read as rich text.
    const QString markup = uR"(<img src="qrc:/assets/images/icon.png" width="300" height="300">@x.y)"_s;
    // 312 characters in all, far more than the wide box can hold on one line.
    const QString longAddress = QString(300, u'a') + u"@example.com"_s;
    for (const QString& address : {markup, longAddress}) {
        setWide(true, address);
        QQuickItem* box = item(u"accountBox"_s);
        QQuickItem* text = in(box, "accountEmail");
        ASSERT_TRUE(shows(box));
        // Shortening affects only what is drawn; the property still holds the whole address.
        EXPECT_EQ(text->property("text").toString(), address);
        EXPECT_EQ(text->property("lineCount").toInt(), 1);
        EXPECT_TRUE(text->property("truncated").toBool());
        // A picture 300 high, or a second line, would make the box grow past this bound.
        EXPECT_LT(box->height(), 44);
        // The right edge stays within 204 - 18 = 186, so the long text cannot widen the box.
        EXPECT_LE(rectOf(box).right(), sidebar()->width() - 18);
    }
}

TEST_F(SidebarTest, TheSupportEntriesAskForTheChat)
{
    // At x 300 the button stands clear of the sidebar even at its wide 204, so neither takes the
    // other's click.
    loadTall(u"Item {"_s + sidebarScene() + uR"(
        FloatingSupportButton { objectName: "floating"; x: 300; y: 200 }
    })"_s);
    QQuickItem* floating = item(u"floating"_s);
    EXPECT_EQ(floating->size(), QSizeF(54, 54));
    EXPECT_EQ(floating->property("toolTipText").toString(), u"在线客服"_s);
    setEnglish(true);
    EXPECT_EQ(floating->property("toolTipText").toString(), u"Support"_s);

    QSignalSpy fromSidebar(sidebar(), SIGNAL(supportRequested()));
    QSignalSpy fromButton(floating, SIGNAL(supportRequested()));
    QSignalSpy chosen(sidebar(), SIGNAL(pageSelected(int)));
    for (const bool wide : {true, false}) {
        setWide(wide, QVariant());
        click(item(u"sidebarSupport"_s));
    }
    click(floating);
    // One request for each width; the floating button's tap goes to its own signal and does not
    // add to these.
    EXPECT_EQ(fromSidebar.size(), 2);
    EXPECT_EQ(fromButton.size(), 1);
    EXPECT_EQ(chosen.size(), 0);
}

TEST_F(SidebarTest, TheLogoShowsTheIconInsideItsPadding)
{
    load(uR"(Item { TovraLogo { objectName: "logo" } })"_s);
    QQuickItem* logo = item(u"logo"_s);
    QQuickItem* image = in(logo, "logoImage");
    ASSERT_TRUE(QTest::qWaitFor([&] { return image->property("status").toInt() == 1; }, int(test::hangGuard.count())))
        << "the icon asset loads (Image.Ready)";
    // The image's side is the size less the padding on both sides: 42 with 7 leaves 28, and 58
    // with 9 leaves 40. Without padding it fills the logo.
    const struct {
        qreal size, padding;
    } cases[] = {{46, 0}, {68, 0}, {40, 0}, {42, 7}, {58, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        logo->setProperty("size", c.size);
        logo->setProperty("padding", c.padding);
        EXPECT_EQ(logo->size(), QSizeF(c.size, c.size));
        const qreal side = c.size - 2 * c.padding;
        EXPECT_EQ(QRectF(image->position(), image->size()), QRectF(c.padding, c.padding, side, side));
        // The painted width is what is drawn after the fill mode is applied, so the icon must span
        // its whole area.
        EXPECT_EQ(image->property("paintedWidth").toReal(), side);
    }
}

TEST_F(SidebarTest, TheBackdropDrawsTheThemesGradientAndLetsPointerEventsThrough)
{
    // The backdrop is declared last and so lies on top of the mouse area; the click reaches the
    // area only if the backdrop lets it pass.
    load(uR"(Item {
        MouseArea { objectName: "beneath"; anchors.fill: parent; property int taps: 0; onClicked: taps++ }
        AppBackdrop { objectName: "backdrop"; anchors.fill: parent }
    })"_s);
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_EQ(item(u"beneath"_s)->property("taps").toInt(), 1);

    // The rectangle's gradient property comes as a script value and has to be unwrapped to reach
    // the object and its stops.
    QObject* gradient = in(item(u"backdrop"_s), "backdropGradient")->property("gradient").value<QJSValue>().toQObject();
    ASSERT_TRUE(gradient);
    // Reads the stops afresh on each call from the one gradient object held above, so a theme
    // change has to recolour that same object.
    const auto stops = [&] {
        QList<std::pair<qreal, QColor>> out;
        QQmlListReference list(gradient, "stops");
        for (qsizetype i = 0; i < list.count(); ++i)
            out.append({list.at(i)->property("position").toReal(), list.at(i)->property("color").value<QColor>()});
        return out;
    };
    setDark(true);
    EXPECT_EQ(stops(),
              (QList<std::pair<qreal, QColor>>{
                  {0, QColor(0x15, 0x1B, 0x23)}, {0.5, QColor(0x1B, 0x22, 0x2C)}, {1, QColor(0x15, 0x1B, 0x23)}}));
    setDark(false);
    // The light theme's two ends differ, while the dark ones are equal, so stops in reverse order
    // would show up only here.
    EXPECT_EQ(stops(), (QList<std::pair<qreal, QColor>>{
                           {0, QColor(0xF8, 0xFA, 0xFD)}, {0.5, QColor(Qt::white)}, {1, QColor(0xF3, 0xF7, 0xFA)}}));
}

} // namespace
