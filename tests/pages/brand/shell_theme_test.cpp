/*
 * Pins the shell's colours, theme data, shadows and box decorations to exact values in the light
 * and the dark look. Most checks take one path: appScheme makes an application theme,
 * shellSchemeOf turns it into a shell scheme, tovraThemeData derives the shell's own scheme from
 * that, and a colour reader or decoration builder is called on the result. The last test puts
 * ShellThemeBridge on a GlobalState and checks that a brightness change reaches both its signal
 * and live QML bindings, so its steps depend on their order.
 */
#include "pages/tovra/brand/shell_theme.h"
#include "pages/tovra/brand/shell_theme_bridge.h"
#include "providers/global_state.h"
#include "views/qml_singleton.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using namespace tovra;
using namespace tovra::pages::brand;
using namespace Qt::StringLiterals;

namespace {

// fromRgb ignores the alpha byte, so a six-digit value such as 0x52648A comes out opaque; fromRgba
// would make it fully transparent.
QColor hex(QRgb rgb) { return QColor::fromRgb(rgb); }
// Expected translucent colours go through atOpacity themselves, so their alpha is rounded like the
// actual one and exact equality can hold.
QColor at(QRgb rgb, double fraction) { return atOpacity(QColor::fromRgb(rgb), fraction); }
// The hex name has only 8 bits of alpha, so two unequal colours can print the same; the fraction
// after it helps tell them apart.
std::string show(const QColor& c) { return c.name(QColor::HexArgb).toStdString() + " a=" + std::to_string(c.alphaF()); }

// The application theme as the settings leave it: the shell derives from it.
DisplayScheme appScheme(bool dark)
{
    DisplayScheme s;
    s.dark = dark;
    s.primary = hex(0x52648A);
    s.secondary = dark ? hex(0xC2C5DD) : hex(0x5A5D72);
    s.surface = dark ? hex(0x121318) : QColor(Qt::white);
    // Only the dark scheme sets surfaceContainer; the light one keeps what DisplayScheme starts
    // with.
    if (dark)
        s.surfaceContainer = hex(0x1E1F25);
    return s;
}

// Drops the rest of the theme data, because the colour readers take only the scheme.
ShellScheme derived(bool dark) { return tovraThemeData(shellSchemeOf(appScheme(dark))).scheme; }

TEST(ShellThemeTest, NamedColoursOfEachBrightness)
{
    struct Case {
        const char* name;
        std::function<QColor(const ShellScheme&)> colour;
        QColor light;
        QColor dark;
    };
    const Case cases[] = {
        {"page", pageColor, hex(0xF6F8FB), hex(0x151B23)},
        {"panel", panelColor, hex(0xFFFFFF), hex(0x252D38)},
        {"field", fieldColor, hex(0xF3F6FA), hex(0x303A47)},
        {"glassFill", glassFillColor, hex(0xFFFFFF), hex(0x27313D)},
        {"sidebar", sidebarColor, hex(0xFFFFFF), hex(0x1C2430)},
        {"line", lineColor, hex(0xDDE5EF), at(0x526071, 0.58)},
        {"brandText", brandTextColor, hex(0x0E7761), hex(0x35D39C)},
        // Under the shell theme the light scheme keeps the application's
        // surface (white) as its lowest container; dark reads the shell's
        // highest container.
        {"innerGlass", innerGlassColor, at(0xFFFFFF, 0.62), at(0x313B48, 0.22)},
        {"accountSubtleFill", accountSubtleFill, hex(0xF7FAFB), at(0xFFFFFF, 0.045)},
        {"accountValue", accountValueColor, hex(0x111827), hex(0xE3EAF1)},
    };
    for (const Case& c : cases) {
        // QColor equality includes alpha, so the right colour at a wrong opacity fails too. The
        // streamed text is built only when the check fails.
        EXPECT_EQ(c.colour(derived(false)), c.light) << c.name << " light: " << show(c.colour(derived(false)));
        EXPECT_EQ(c.colour(derived(true)), c.dark) << c.name << " dark: " << show(c.colour(derived(true)));
    }
    // These take the brightness and not a scheme, so they cannot be rows of the table above.
    EXPECT_EQ(dialogGlassBaseColor(true), at(0x212A34, 0.7));
    EXPECT_EQ(dialogGlassBaseColor(false), at(0xFBFEFC, 0.84));
}

TEST(ShellThemeTest, DerivedThemeReplacesOnlyItsOwnSchemeColours)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        ShellScheme inEffect = shellSchemeOf(appScheme(dark));
        // Marker colours unlike any expected theme colour: finding them again below shows they
        // were carried over and not derived afresh.
        inEffect.surfaceContainerLowest = hex(0x010203);
        inEffect.surfaceContainerLow = hex(0x040506);
        const ShellThemeData data = tovraThemeData(inEffect);
        const ShellScheme& s = data.scheme;
        EXPECT_EQ(s.dark, dark);
        EXPECT_EQ(s.primary, hex(0x17C48B));
        EXPECT_EQ(s.secondary, hex(0x2563EB));
        EXPECT_EQ(s.surface, dark ? hex(0x252D38) : hex(0xFFFFFF));
        EXPECT_EQ(s.surfaceContainerHighest, dark ? hex(0x313B48) : hex(0xF3F6FA));
        EXPECT_EQ(s.onSurface, dark ? hex(0xE3EAF1) : hex(0x111827));
        EXPECT_EQ(s.onSurfaceVariant, dark ? hex(0xAAB5C2) : hex(0x596272));
        EXPECT_EQ(s.outline, dark ? hex(0x566272) : hex(0xDCE3EC));
        EXPECT_EQ(s.outlineVariant, dark ? hex(0x404B59) : hex(0xE8EDF4));
        // The other containers and the error colour stay as the theme in effect has them.
        EXPECT_EQ(s.surfaceContainerLowest, hex(0x010203));
        EXPECT_EQ(s.surfaceContainerLow, hex(0x040506));
        EXPECT_EQ(s.error, inEffect.error);

        EXPECT_EQ(data.scaffoldBackground, dark ? hex(0x171D25) : hex(0xF6F8FB));
        // In light both are 0xF6F8FB; in dark the scaffold is 0x171D25 and the page 0x151B23, so
        // the comparison has to come out false.
        EXPECT_EQ(data.scaffoldBackground == pageColor(s), !dark) << "in dark the scaffold is not the page colour";
        EXPECT_EQ(data.dividerColour, s.outlineVariant);
        EXPECT_EQ(data.bodyColour, s.onSurface);
        EXPECT_EQ(data.displayColour, dark ? hex(0xE8EEF5) : hex(0x111827));
        EXPECT_EQ(data.filledButtonRadius, 16);
        EXPECT_EQ(data.filledButtonWeight, 800);
        EXPECT_EQ(data.iconButtonForeground, s.onSurfaceVariant);
        EXPECT_EQ(data.iconButtonRadius, 14);

        const DialogThemeData& d = data.dialog;
        EXPECT_EQ(d.background, dialogGlassBaseColor(dark));
        EXPECT_EQ(d.elevation, 0);
        EXPECT_EQ(d.shadowColour, atOpacity(QColor(Qt::black), dark ? 0.28 : 0.06));
        // Only the alpha counts here: at 0 the tint is invisible whatever its red, green and blue
        // are.
        EXPECT_EQ(d.surfaceTint.alpha(), 0);
        EXPECT_EQ(d.radius, 28);
        // The extra parentheses keep the macro from splitting the braced values at their commas.
        // Both text styles take the derived onSurface, so they change with the look: 0x111827 in
        // light, 0xE3EAF1 in dark.
        EXPECT_EQ(d.title, (ShellTextStyle{headlineSmallSize, s.onSurface, 800, 1.12, 0}));
        EXPECT_EQ(d.content, (ShellTextStyle{bodyMediumSize, s.onSurface, 600, 1.35, 0}));
        // QMarginsF runs left, top, right, bottom: nothing above the actions and 18 below them.
        EXPECT_EQ(d.actionsPadding, QMarginsF(20, 0, 20, 18));
        EXPECT_EQ(d.barrierColour, atOpacity(QColor(Qt::black), dark ? 0.48 : 0.2));
        EXPECT_EQ(d.insetPadding, QMarginsF(24, 24, 24, 24));
    }
}

// A colour given to a theme mapping, and what it becomes in either look.
struct ThemedCase {
    QColor in;
    QColor light;
    QColor dark;
};
// Builds the two schemes once and checks each row against both, so a row costs two calls of the
// mapping. A failure names its row by the input colour.
void expectThemed(QColor (*map)(const ShellScheme&, const QColor&), std::initializer_list<ThemedCase> cases)
{
    const ShellScheme light = derived(false);
    const ShellScheme dark = derived(true);
    for (const ThemedCase& c : cases) {
        EXPECT_EQ(map(light, c.in), c.light) << show(c.in);
        EXPECT_EQ(map(dark, c.in), c.dark) << show(c.in);
    }
}

TEST(ShellThemeTest, AccentMappingComparesWholeColours)
{
    // Both greens become what brandTextColor gives, 0x0E7761 in light and 0x35D39C in dark, while
    // red, amber and blue come back unchanged. The row at 0.999 would fail if the mapping compared
    // only red, green and blue.
    expectThemed(accountAccentColor, {
        {hex(0xE5484D), hex(0xE5484D), hex(0xE5484D)},
        {hex(0xE79A2F), hex(0xE79A2F), hex(0xE79A2F)},
        {hex(0x17C48B), hex(0x0E7761), hex(0x35D39C)},
        {hex(0x1FC59A), hex(0x0E7761), hex(0x35D39C)},
        {hex(0x2563EB), hex(0x2563EB), hex(0x2563EB)},
        // A translucent green is not the green: unchanged, even nearly opaque.
        {at(0x1FC59A, 0.5), at(0x1FC59A, 0.5), at(0x1FC59A, 0.5)},
        {at(0x17C48B, 0.999), at(0x17C48B, 0.999), at(0x17C48B, 0.999)},
    });
}

TEST(ShellThemeTest, CheckoutIconColours)
{
    EXPECT_EQ(checkoutIconColor(u"event_repeat_rounded"_s), hex(0xFF8A00));
    EXPECT_EQ(checkoutIconColor(u"confirmation_number_outlined"_s), hex(0x7C3AED));
    EXPECT_EQ(checkoutIconColor(u"payments_outlined"_s), hex(0x2563EB));
    // A null name gets the same blue as the payments icon, so a caller without an icon name still
    // has a colour to draw with.
    EXPECT_EQ(checkoutIconColor(QString()), hex(0x2563EB));
}

// The checkout's blue and violet as texts: kept in the light look, their
// lighter tints in the dark one; any other colour, translucent ones too, as
// given.
TEST(ShellThemeTest, RoleTextColours)
{
    expectThemed(roleTextColor, {
        {hex(0x2563EB), hex(0x2563EB), hex(0x6EA8FE)},
        {hex(0x7C3AED), hex(0x7C3AED), hex(0xA78BFA)},
        {hex(0xFF8A00), hex(0xFF8A00), hex(0xFF8A00)},
        {at(0x2563EB, 0.5), at(0x2563EB, 0.5), at(0x2563EB, 0.5)},
    });
}

TEST(ShellThemeTest, ShadowRecipes)
{
    const QColor navy = hex(0x21304A);
    const QColor black = QColor(Qt::black);
    const QColor green = hex(0x17C48B);
    const ShellScheme light = derived(false);
    const ShellScheme dark = derived(true);
    // Comparing whole lists also fixes how many shadows there are and their order, not just their
    // values.
    EXPECT_EQ(microShadow(light), (QList<BoxShadow>{{atOpacity(navy, 0.012), {0, 3}, 8, 0}}));
    EXPECT_EQ(microShadow(dark), (QList<BoxShadow>{{atOpacity(black, 0.04), {0, 3}, 8, 0}}));
    EXPECT_EQ(softShadow(light), (QList<BoxShadow>{{atOpacity(navy, 0.055), {0, 12}, 28, 0}}));
    EXPECT_EQ(softShadow(dark), (QList<BoxShadow>{{atOpacity(black, 0.14), {0, 12}, 18, 0}}));
    // The glass look has two layers, the neutral one first and the green one second; the index 1
    // used below relies on that order.
    EXPECT_EQ(glassShadow(light),
              (QList<BoxShadow>{{atOpacity(navy, 0.018), {0, 7}, 16, 0}, {atOpacity(green, 0.008), {0, 11}, 22, 0}}));
    EXPECT_EQ(glassShadow(dark),
              (QList<BoxShadow>{{atOpacity(black, 0.07), {0, 7}, 14, 0}, {atOpacity(green, 0.004), {0, 11}, 22, 0}}));
    // The faint green shadow is still drawn.
    EXPECT_GT(glassShadow(dark).at(1).colour.alpha(), 0);
}

TEST(ShellThemeTest, OpacityIsReplacedNotMultiplied)
{
    // The dark line colour already has opacity 0.58. Multiplying by 0.58 again would give about
    // 0.336, so the first check tells replacing from multiplying.
    const QColor line = lineColor(derived(true));
    EXPECT_EQ(atOpacity(line, 0.58), at(0x526071, 0.58));
    EXPECT_EQ(atOpacity(line, 1.0), hex(0x526071));
    EXPECT_EQ(atOpacity(line, 2.0), hex(0x526071)) << "kept within 0 to 1";
    // NaN ends up opaque, the same result as 1.0.
    EXPECT_EQ(atOpacity(line, std::nan("")), hex(0x526071));
}

TEST(ShellThemeTest, InsetDecoration)
{
    const QColor white = QColor(Qt::white);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const ShellScheme s = derived(dark);
        const BoxDecoration plain = accountInsetDecoration(s, 18);
        EXPECT_EQ(plain.radius, 18);
        // Stops the test before the indexing below could read past a shorter list.
        ASSERT_EQ(plain.gradient.size(), 2);
        EXPECT_EQ(plain.gradient[0], (GradientStop{0.0, atOpacity(white, dark ? 0.032 : 0.52)}));
        // Without a tint the second stop depends on the look: faint white in dark, the lowest
        // container or else the surface in light.
        EXPECT_EQ(plain.gradient[1].colour, dark ? atOpacity(white, 0.018) : atOpacity(s.lowestOrSurface(), 0.42));
        const QColor border = dark ? atOpacity(white, 0.05) : atOpacity(lineColor(s), 0.34);
        EXPECT_EQ(plain.borderColour, border);
        EXPECT_EQ(plain.borderWidth, 1);
        EXPECT_TRUE(plain.shadows.isEmpty());

        const double tintOpacity = dark ? 0.026 : 0.024;
        // The optional third argument is the tint. It replaces the colour of the second stop and
        // brings its own opacity, 0.026 in dark and 0.024 in light.
        const BoxDecoration red = accountInsetDecoration(s, 18, hex(0xE5484D));
        EXPECT_EQ(red.gradient[1].colour, at(0xE5484D, tintOpacity));
        EXPECT_EQ(red.borderColour, border) << "the tint never colours the border";
        const BoxDecoration green = accountInsetDecoration(s, 18, hex(0x1FC59A));
        // A green tint arrives as the brand text colour, matching what accountAccentColor gives
        // for it: in dark 0x1FC59A becomes 0x35D39C at 0.026.
        EXPECT_EQ(green.gradient[1].colour, atOpacity(brandTextColor(s), tintOpacity));
        EXPECT_EQ(green.borderColour, border);
    }
}

TEST(ShellThemeTest, DialogDecoration)
{
    const QColor white = QColor(Qt::white);
    const QColor black = QColor(Qt::black);
    const QColor green = hex(0x17C48B);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const BoxDecoration box = tovraDialogDecoration(derived(dark), 28);
        EXPECT_EQ(box.radius, 28);
        // The first stop equals the dialog background of the theme data. The middle one is the
        // highest container in dark but plain white in light, which is why the fallback test below
        // checks this gradient in dark only.
        EXPECT_EQ(box.gradient, (QList<GradientStop>{{0.0, dialogGlassBaseColor(dark)},
                                                     {0.74, dark ? at(0x313B48, 0.42) : atOpacity(white, 0.5)},
                                                     {1.0, atOpacity(green, dark ? 0.08 : 0.055)}}));
        EXPECT_EQ(box.borderColour, atOpacity(white, dark ? 0.14 : 0.82));
        EXPECT_EQ(box.shadows, (QList<BoxShadow>{{atOpacity(black, dark ? 0.3 : 0.065), {0, 16}, 34, -12},
                                                 {atOpacity(green, dark ? 0.08 : 0.075), {0, 12}, 40, -22}}));
    }
}

// A scheme without the lowest or highest surface container: the readers take
// the surface colour in its place, at the same opacity.
TEST(ShellThemeTest, MissingSurfaceContainersFallBackToTheSurface)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        ShellScheme s = derived(dark);
        s.surfaceContainerLowest.reset();
        s.surfaceContainerHighest.reset();
        // A surface colour used nowhere else, so a match can only come from the fallback.
        s.surface = hex(0x445566);
        // Light reads the lowest container at 0.62 and dark the highest at 0.22; with both reset,
        // either path has to reach the surface.
        EXPECT_EQ(innerGlassColor(s), at(0x445566, dark ? 0.22 : 0.62));
        // Each decoration reads a container in one look only: the dialog the highest in dark, the
        // inset the lowest in light.
        if (dark) {
            EXPECT_EQ(tovraDialogDecoration(s, 10).gradient[1].colour, at(0x445566, 0.42));
        } else {
            EXPECT_EQ(accountInsetDecoration(s, 10).gradient[1].colour, at(0x445566, 0.42));
        }
    }
}

// The QML face follows the application's theme builds: a change of
// brightness is one `changed`, and QML reads the new look.
TEST(ShellThemeBridgeTest, FollowsTheThemeBuildsAndServesQml)
{
    GlobalState state;
    state.buildTheme(appScheme(false), 1.0);
    // Made after the first build, so it starts out light, and declared after the state it refers
    // to, so it is destroyed first. The spy comes later still and counts from zero.
    ShellThemeBridge theme(state);
    QSignalSpy changed(&theme, &ShellThemeBridge::changed);
    EXPECT_FALSE(theme.dark());
    EXPECT_EQ(theme.pageColor(), hex(0xF6F8FB));

    state.buildTheme(appScheme(false), 1.2);
    EXPECT_EQ(changed.count(), 0) << "a new text scale alone changes no colour";

    // The scale stays at 1.2, which leaves the brightness as the only difference from the build
    // before.
    state.buildTheme(appScheme(true), 1.2);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(theme.dark());

    QQmlEngine engine;
    // The page modules' folders (Tovra.Pages gives the brand's with it).
    engine.addImportPath(u"qrc:/"_s);
    // QML's ShellTheme has to be this very object, or the builds made on the state here would not
    // reach the bindings.
    provideSingleton(engine, theme);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Tovra.Pages
        QtObject {
            property color page: ShellTheme.pageColor
            property color line: ShellTheme.atOpacity(ShellTheme.lineColor, 0.58)
            property color accent: ShellTheme.accountAccentColor("#1FC59A")
            property var inset: ShellTheme.accountInsetDecoration(16, "#E5484D")
            property var plainInset: ShellTheme.accountInsetDecoration(-5)
            property var glass: ShellTheme.glassShadow
            property real barrier: ShellTheme.dialog.barrierColor.a
        })",
                      QUrl(u"qrc:/shell_theme_test.qml"_s));
    // create() hands the object to the caller and returns null when the QML does not compile,
    // hence the owner and the check with the error text.
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("page").value<QColor>(), hex(0x151B23));
    // Compared by 8-bit name, because QColor equality would also see differences in alpha finer
    // than that.
    EXPECT_EQ(object->property("line").value<QColor>().name(QColor::HexArgb), at(0x526071, 0.58).name(QColor::HexArgb));
    EXPECT_EQ(object->property("accent").value<QColor>(), hex(0x35D39C));
    // QML gets a decoration as a map with a list of stops; the tint is found in the second stop at
    // the dark opacity, 0.026.
    const QVariantMap inset = object->property("inset").toMap();
    EXPECT_EQ(inset.value(u"radius"_s).toDouble(), 16);
    const QVariantList stops = inset.value(u"stops"_s).toList();
    ASSERT_EQ(stops.size(), 2);
    EXPECT_EQ(stops[1].toMap().value(u"color"_s).value<QColor>(), at(0xE5484D, 0.026));
    EXPECT_EQ(object->property("plainInset").toMap().value(u"radius"_s).toDouble(), 0) << "a negative radius is none";
    const QVariantList glass = object->property("glass").toList();
    ASSERT_EQ(glass.size(), 2);
    // The first glass shadow blurs by 14 in dark and 16 in light, so this also shows that the dark
    // recipe was served.
    EXPECT_EQ(glass[0].toMap().value(u"blur"_s).toDouble(), 14);
    // In 8 bits 0.48 becomes 122 of 255, about 0.4784. The tolerance of 0.003 admits that rounding
    // but stays below one full step of about 0.0039.
    EXPECT_NEAR(object->property("barrier").toDouble(), 0.48, 0.003);

    state.buildTheme(appScheme(false), 1.2);
    // The second change since the spy was made: one to dark, one back to light.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(object->property("page").value<QColor>(), hex(0xF6F8FB)) << "bindings follow the new build";
}

} // namespace
