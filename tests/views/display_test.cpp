/*
 * Checks the sizes, colours, text styles and text measurements that views take from the display
 * helpers. Most DisplayHelpersTest cases call plain functions or a Measure directly, with the
 * scale, ratio or scheme passed in. The DisplayTest cases and the end of the text-cutting case go
 * through a DisplayHelpers object built on globalState(); where its sizes or colours are read,
 * setTheme() comes first. Measured text is compared with other measurements instead of fixed pixel
 * counts, so the expectations do not name the font's own sizes.
 */
#include "providers/global_state.h"
#include "support/fake_desktop.h"
#include "views/display_helpers.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScreen>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace tovra;
using namespace Qt::StringLiterals;

namespace {

TEST(DisplayHelpersTest, SizesFollowHalfTheTextScale)
{
    struct Case {
        double scale;
        double ap16;
        double mAp16;
    };
    for (const Case& c : {Case{1.4, 19.2, 16}, Case{0.8, 14.4, 14.4}, Case{1.0, 16, 16}}) {
        EXPECT_DOUBLE_EQ(ap(16, c.scale), c.ap16) << c.scale;
        EXPECT_DOUBLE_EQ(mAp(16, c.scale), c.mAp16) << c.scale;
        EXPECT_DOUBLE_EQ(widgetHeight(1, c.scale), ap(80, c.scale)) << c.scale;
        // A count of 2 is two ap(80) heights with one mAp(14) between them: at 1.4 that is 2 * 96
        // + 14 = 206.
        EXPECT_DOUBLE_EQ(widgetHeight(2, c.scale), 2 * ap(80, c.scale) + mAp(14, c.scale)) << c.scale;
        // There is one gap fewer than the count, so a count of 0 at 1.4 would come to 0 * 96 - 14
        // = -14 without the floor.
        EXPECT_DOUBLE_EQ(widgetHeight(0, c.scale), 0) << "the negative height is raised to 0";
        EXPECT_DOUBLE_EQ(baseInfoEdgeInsets(c.scale), c.mAp16);
    }
}

TEST(DisplayHelpersTest, ColourVariants)
{
    const QColor colour(10, 20, 30, 255);
    // Most alphas are the level's percentage of 255, rounded: 38 gives 96.9 and so 97, 50 gives
    // 127.5 and so 128. o10 does not follow that sum and is pinned at 15.
    const std::pair<Opacity, int> alphas[] = {{Opacity::o0, 0},    {Opacity::o10, 15},  {Opacity::o38, 97},
                                              {Opacity::o50, 128}, {Opacity::o60, 153}, {Opacity::o80, 204}};
    for (const auto& [level, alpha] : alphas) {
        const QColor c = withOpacity(colour, level);
        EXPECT_EQ(c.alpha(), alpha);
        // rgb() reports every colour as opaque, so this compares red, green and blue alone while
        // the line above covers the alpha.
        EXPECT_EQ(c.rgb(), colour.rgb());
    }
    // Lightness 0.05 lower, never below 0.
    EXPECT_NEAR(darken(QColor::fromHslF(0.5f, 0.5f, 0.5f)).toHsl().lightnessF(), 0.45, 0.005);
    // Grey 2 has a lightness of about 0.008, so taking 0.05 away would go below 0 without the
    // clamp.
    EXPECT_EQ(darken(QColor(2, 2, 2)).lightness(), 0);
    EXPECT_EQ(darken(QColor(200, 100, 50, 77)).alpha(), 77);
    // Toward black, or toward white in a dark theme.
    EXPECT_EQ(blendDarken(QColor(100, 200, 50), 0.3, false), QColor(70, 140, 35));
    // Each channel moves by the ratio of its distance to white: 100 + 0.2 * 155 = 131, 200 + 0.2 *
    // 55 = 211, 50 + 0.2 * 205 = 91. With a ratio of 1 nothing of the colour is left.
    EXPECT_EQ(blendDarken(QColor(100, 200, 50), 0.2, true), QColor(131, 211, 91));
    EXPECT_EQ(blendDarken(QColor(100, 200, 50), 1.0, true), QColor(Qt::white));

    // Only the surface is set, so the container of the black scheme has to be derived from it.
    DisplayScheme scheme;
    scheme.surface = QColor(240, 240, 240);
    EXPECT_EQ(toPureBlack(scheme, false), scheme);
    const DisplayScheme black = toPureBlack(scheme, true);
    EXPECT_EQ(black.surface, QColor(Qt::black));
    // The surface as it was before turning black is darkened. Starting from the new black surface
    // would lose the difference between the two colours.
    EXPECT_EQ(black.surfaceContainer, darken(scheme.surface));
}

TEST(DisplayHelpersTest, PureBlackDarkensTheOldSurfaceContainerElseTheSurface)
{
    // Surface and container get clearly different colours, so the result shows which of them was
    // darkened.
    DisplayScheme scheme;
    scheme.dark = true;
    scheme.surface = QColor(40, 40, 40);
    scheme.surfaceContainer = QColor(90, 60, 30);
    const DisplayScheme black = toPureBlack(scheme, true);
    EXPECT_EQ(black.surface, QColor(Qt::black));
    EXPECT_EQ(black.surfaceContainer, darken(QColor(90, 60, 30)));
    // Nothing else of the scheme changes.
    DisplayScheme rest = black;
    // The two replaced fields are put back and the whole schemes compared, so a change to another
    // compared field would show up here.
    rest.surface = scheme.surface;
    rest.surfaceContainer = scheme.surfaceContainer;
    EXPECT_EQ(rest, scheme);
}

TEST(DisplayHelpersTest, TextStyleVariants)
{
    const TextStyle style{14, QColor(10, 20, 30), 400};
    EXPECT_EQ(adjustSize(style, 2).fontSize, 16);
    // A style without a font size has nothing to add the 2 to, and this is an error instead of a
    // silent default.
    EXPECT_THROW(adjustSize(TextStyle{}, 2), std::invalid_argument);
    // 204 is 80 percent of 255, and the 153 of toLighter is 60 percent.
    EXPECT_EQ(toLight(style).colour->alpha(), 204);
    EXPECT_EQ(toLighter(style).colour->alpha(), 153);
    EXPECT_EQ(toLight(TextStyle{14, std::nullopt, 400}).colour, std::nullopt) << "no colour stays no colour";
    EXPECT_EQ(toBold(style).weight, 700);
}

// The limit itself still belongs to the narrow mode: 600 slides along the shared axis and 601
// fades.
TEST(DisplayHelpersTest, APageIsFadedInAbove600Wide)
{
    const PageTransition fade{PageTransition::Kind::fade, 200};
    EXPECT_EQ(pageTransition(viewModeForWidth(601)), fade);
    EXPECT_EQ(pageTransition(viewModeForWidth(1200)), fade);
    EXPECT_EQ(pageTransition(viewModeForWidth(600)).kind, PageTransition::Kind::sharedAxis);
    EXPECT_TRUE(hasCommonScrollBar(true));
    EXPECT_FALSE(hasCommonScrollBar(false));
    // The second argument can switch the bar off; leaving it out, as above, counts as true.
    EXPECT_FALSE(hasCommonScrollBar(true, false));
}

TEST(DisplayHelpersTest, MeasuresOncePerThemeBuild)
{
    Measure measure(1.0);
    const double height = measure.bodyMediumHeight();
    EXPECT_GT(height, 0);
    EXPECT_EQ(measure.layoutCount(), 1);
    EXPECT_EQ(measure.bodyMediumHeight(), height);
    EXPECT_EQ(measure.layoutCount(), 1) << "the second read uses the cache";
    // Each text style has its own cached height, so the first read of another style lays out once
    // more and the count goes to 2.
    EXPECT_GT(measure.titleMediumHeight(), height);
    EXPECT_EQ(measure.layoutCount(), 2);
    // A larger text scale measures larger.
    EXPECT_GT(Measure(1.4).bodyMediumHeight(), height);

    const QSizeF one = measure.computeTextSize(u"tovra"_s, bodyMedium());
    EXPECT_DOUBLE_EQ(measure.computeTextSize(u"tovra\ntovra"_s, bodyMedium()).height(), 2 * one.height());
    // The third argument limits the lines, so the text after the break adds no height.
    EXPECT_DOUBLE_EQ(measure.computeTextSize(u"tovra\ntovra"_s, bodyMedium(), 1).height(), one.height());
    EXPECT_FALSE(measure.computeTextIsOverflow(u"tovra"_s, bodyMedium(), 1, one.width() + 1));
    // The width holds one word, so three words wrap to three lines: too many for a limit of 1,
    // just enough for the limit of 3 below.
    EXPECT_TRUE(measure.computeTextIsOverflow(u"tovra tovra tovra"_s, bodyMedium(), 1, one.width() + 1));
    EXPECT_FALSE(measure.computeTextIsOverflow(u"tovra tovra tovra"_s, bodyMedium(), 3, one.width() + 1));

    // The third field, the primary container, is left out while the secondary container is given,
    // so one getter has to fall back and the other must not.
    CommonTheme theme(DisplayScheme{false, QColor(100, 200, 50), std::nullopt, QColor(10, 10, 10),
                                    QColor(100, 100, 100), QColor(Qt::white), std::nullopt},
                      1.0);
    EXPECT_EQ(theme.darken3PrimaryContainer(), blendDarken(QColor(100, 200, 50), 0.3, false)) << "primary stands in";
    EXPECT_EQ(theme.darken2SecondaryContainer(), blendDarken(QColor(100, 100, 100), 0.2, false));
}

TEST(DisplayHelpersTest, TheDefaultTextScaleIsTheLogicalDpiOver96)
{
    // The next line dereferences the screen, so the test has to stop here when there is none. At
    // 120 dpi, for example, the factor would be 1.25.
    ASSERT_TRUE(QGuiApplication::primaryScreen());
    EXPECT_DOUBLE_EQ(defaultTextScaleFactor(), QGuiApplication::primaryScreen()->logicalDotsPerInch() / 96.0);
}

TEST(DisplayHelpersTest, ATextCutAtItsLastLineEndsWithThreeDots)
{
    Measure measure(1.0);
    const TextStyle style = bodyMedium();
    // A second measurement made with Qt's own metrics, in the application font at the style's
    // rounded pixel size, to check the widths Measure reports.
    const QFontMetricsF metrics([&] {
        QFont f = QGuiApplication::font();
        f.setPixelSize(int(std::lround(style.fontSize.value_or(14))));
        return f;
    }());
    const QSizeF word = measure.computeTextSize(u"tovra"_s, style);
    const QSizeF words = measure.computeTextSize(u"tovra tovra"_s, style);
    struct Case {
        const char* name;
        QString text;
        // 0 sets no limit.
        int maxLines;
        std::optional<double> maxWidth;
        // A text with "*" is compared only up to the star, and an empty one is not compared at
        // all, because where the cut falls inside a word depends on the font.
        QString shown;
        int lines;
        bool exceeded;
    };
    const std::optional<double> none;
    // The widths are one or two measured words plus 1, so exactly that many words fit on a line.
    // When the dots have to fit as well, the second word loses letters.
    const Case cases[] = {
        {"fits in its lines", u"tovra tovra tovra"_s, 3, word.width() + 1, u"tovra tovra tovra"_s, 3, false},
        {"no limit", u"tovra tovra tovra"_s, 0, word.width() + 1, u"tovra tovra tovra"_s, 3, false},
        // The last line keeps what fits before the dots.
        {"wrapped, cut at the first line", u"tovra tovra tovra"_s, 1, words.width() + 1, u"tovra t*..."_s, 1, true},
        {"wrapped, cut at the second line", u"tovra tovra tovra tovra tovra"_s, 2, words.width() + 1,
         u"tovra tovra\ntovra t*..."_s, 2, true},
        {"a hard break", u"tovra\ntovra\ntovra"_s, 2, 10 * words.width(), u"tovra\ntovra..."_s, 2, true},
        // Without a width there is nothing to end at: the lines are cut.
        {"no width", u"tovra\ntovra\ntovra"_s, 2, none, u"tovra\ntovra"_s, 2, true},
        {"one long word", u"tovratovratovratovra"_s, 1, words.width(), QString(), 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextLayout laid = measure.computeText(c.text, style, c.maxLines, c.maxWidth);
        EXPECT_EQ(laid.lines, c.lines);
        EXPECT_EQ(laid.exceeded, c.exceeded);
        // The height counts the lines that are left after the cut, not those of the whole text.
        EXPECT_DOUBLE_EQ(laid.size.height(), c.lines * word.height());
        // "*": any part of a word.
        if (c.shown.contains(u'*')) {
            const QString start = c.shown.section(u'*', 0, 0);
            // A line may end in a space or a line break, so both sides are brought to one form
            // before they are compared.
            EXPECT_TRUE(QString(laid.shown).replace(u' ', u'\n').startsWith(QString(start).replace(u' ', u'\n')))
                << laid.shown.toStdString();
        } else if (!c.shown.isEmpty()) {
            EXPECT_EQ(laid.shown, c.shown);
        }
        if (c.exceeded && c.maxWidth) {
            EXPECT_TRUE(laid.shown.endsWith(u"..."_s)) << laid.shown.toStdString();
            // The end has to be three full stops, not the single ellipsis character U+2026.
            EXPECT_FALSE(laid.shown.contains(QChar(0x2026)));
            EXPECT_LE(laid.size.width(), *c.maxWidth);
            // The last line is as wide as its text with the dots.
            const QString last = laid.shown.section(u'\n', -1);
            // The layout is as wide as its widest line, which is surely the last one only when
            // there is a single line.
            if (c.maxLines == 1) {
                EXPECT_NEAR(laid.size.width(), metrics.horizontalAdvance(last), 1);
            }
        }
    }

    // QML measures the same way: a width limit cuts to the lines and the dots.
    DisplayHelpers display(globalState());
    // The last argument is the text scale. It has to be the 1.0 that `measure` was built with for
    // the two results to be comparable.
    display.setTheme(DisplayScheme{false, QColor(100, 200, 50), std::nullopt, QColor(1, 2, 3), QColor(0, 0, 0),
                                   QColor(Qt::white), std::nullopt},
                     1.0);
    const QSizeF cut = display.textSize(u"tovra tovra tovra"_s, 14, 400, 1, words.width() + 1);
    const QString shown = measure.computeText(u"tovra tovra tovra"_s, style, 1, words.width() + 1).shown;
    EXPECT_NEAR(cut.width(), metrics.horizontalAdvance(shown), 1);
    EXPECT_DOUBLE_EQ(cut.height(), word.height());
    // Without a line limit and a width the text stays on one line at its natural width.
    EXPECT_DOUBLE_EQ(display.textSize(u"tovra tovra tovra"_s, 14).width(),
                     measure.computeTextSize(u"tovra tovra tovra"_s, style).width());
}

TEST(DisplayTest, ABlankNotifierShowsNothing)
{
    test::FakeStatusQueue queue;
    globalState().setStatusQueue(&queue);
    DisplayHelpers display(globalState());
    // Blank texts are dropped, and so is this one message, even with spaces around it.
    for (const QString& text : {u""_s, u"   "_s, u" Service Disconnected "_s})
        display.showNotifier(text);
    display.showNotifier(u"  saved "_s);
    // The global state outlives this test while the queue is a local, so the pointer is taken back
    // before the queue goes.
    globalState().setStatusQueue(nullptr);
    // The one accepted text arrives trimmed.
    EXPECT_EQ(queue.shown, QStringList{u"saved"_s});
}

TEST(DisplayTest, QmlSeesOneSingletonAndWhatItHandsInIsChecked)
{
    // Declared before the engine, so the object that QML reads through Display is destroyed after
    // it.
    DisplayHelpers display(globalState());
    display.setTheme(DisplayScheme{true, QColor(100, 200, 50), std::nullopt, QColor(1, 2, 3), QColor(0, 0, 0),
                                   QColor(Qt::black), std::nullopt},
                     1.4);
    QQmlEngine engine;
    // The singleton has to be in place before the component is created, since its bindings read
    // Display at once.
    provideSingleton(engine, display);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Tovra.Views
        QtObject {
            property real ap16: Display.ap(16)
            property real apNaN: Display.ap(NaN)
            property real header: Display.headerHeight
            property int alpha38: Display.opacity("#ff0a141e", 38).a * 255 + 0.5
            property int alphaOdd: Display.opacity("#ff0a141e", 33).a * 255 + 0.5
            property string wide: Display.pushTransition(800).kind
            property int wideDuration: Display.pushTransition(800).duration
            property string narrow: Display.pushTransition(400).kind
            property color container: Display.darken3PrimaryContainer
            property bool scroll: Display.scrollBar(true)
        }
    )",
                      QUrl(u"qrc:/display_test.qml"_s));
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_DOUBLE_EQ(object->property("ap16").toDouble(), 19.2);
    EXPECT_DOUBLE_EQ(object->property("apNaN").toDouble(), 0);
    EXPECT_DOUBLE_EQ(object->property("header").toDouble(), 40);
    // The QML adds 0.5 because storing a real in an int property cuts off the fraction; the sum is
    // therefore rounded to 97.
    EXPECT_EQ(object->property("alpha38").toInt(), 97);
    // 33 is not one of the opacity levels, so the colour comes back unchanged and still opaque.
    EXPECT_EQ(object->property("alphaOdd").toInt(), 255);
    EXPECT_EQ(object->property("wide").toString(), u"fade"_s);
    EXPECT_EQ(object->property("wideDuration").toInt(), 200);
    EXPECT_EQ(object->property("narrow").toString(), u"sharedAxis"_s);
    // The theme is dark, so the blend goes toward white, and the primary colour stands in for the
    // container left out above.
    EXPECT_EQ(object->property("container").value<QColor>(), blendDarken(QColor(100, 200, 50), 0.3, true));
    EXPECT_TRUE(object->property("scroll").toBool());
}

} // namespace
