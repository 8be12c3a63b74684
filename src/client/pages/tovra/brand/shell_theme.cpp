/*
 * Turns the brightness of a colour scheme into the shell's complete look. An application scheme is
 * first widened to a ShellScheme; tovraThemeData then overrides its colours and fills in the
 * theme, and the scheme inside that theme is what the colour, shadow and decoration functions are
 * given. They keep no state and need no earlier call, but which scheme they get matters: a few of
 * them read its surfaces or text colour and not just its dark flag, so a scheme that has not been
 * through tovraThemeData can give different results.
 */
#include "pages/tovra/brand/shell_theme.h"

#include <algorithm>
#include <cmath>

namespace tovra::pages::brand {

namespace {

// Forces the alpha byte to FF, so the six-digit literals below come out opaque; a role constant
// that already carries FF is unchanged.
QColor rgb(QRgb value) { return QColor::fromRgba(value | 0xFF000000u); }
const QColor white = QColor(Qt::white);
const QColor black = QColor(Qt::black);
// The cool navy the light shadows are cast in.
constexpr QRgb shadowNavy = 0xFF21304A;

} // namespace

QColor atOpacity(QColor colour, double fraction)
{
    // NaN and the infinities are caught before the clamp, through which a NaN would pass; they
    // give full opacity. A finite 1.5 becomes 1 and -0.2 becomes 0.
    colour.setAlphaF(static_cast<float>(std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 1.0));
    return colour;
}

// Of the values set here only dark and error survive tovraThemeData, which replaces all the
// others. A new application accent colour at the same brightness therefore leaves the derived
// theme as it was.
ShellScheme shellSchemeOf(const DisplayScheme& scheme)
{
    ShellScheme out;
    out.dark = scheme.dark;
    out.primary = scheme.primary;
    out.secondary = scheme.secondary;
    out.surface = scheme.surface;
    out.onSurface = scheme.dark ? rgb(0xE6E1E5) : rgb(0x1C1B1F);
    out.onSurfaceVariant = scheme.dark ? rgb(0xCAC4D0) : rgb(0x49454F);
    out.outline = scheme.dark ? rgb(0x938F99) : rgb(0x79747E);
    out.outlineVariant = scheme.dark ? rgb(0x49454F) : rgb(0xCAC4D0);
    out.error = scheme.dark ? rgb(0xCF6679) : rgb(0xB00020);
    return out;
}

ShellThemeData tovraThemeData(const ShellScheme& inEffect)
{
    const bool dark = inEffect.dark;
    ShellThemeData data;
    ShellScheme& s = data.scheme;
    // The copy must come before the overrides: whatever is not assigned below (dark, error and the
    // two lower containers) keeps the input's value. As s refers into data, the later reads of
    // s.onSurface and s.outlineVariant see the shell's colours and not the input's.
    s = inEffect;
    s.primary = rgb(brandGreen);
    s.secondary = rgb(actionBlue);
    s.surface = dark ? rgb(0x252D38) : white;
    s.surfaceContainerHighest = dark ? rgb(0x313B48) : rgb(0xF3F6FA);
    s.onSurface = dark ? rgb(0xE3EAF1) : rgb(0x111827);
    s.onSurfaceVariant = dark ? rgb(0xAAB5C2) : rgb(0x596272);
    s.outline = dark ? rgb(0x566272) : rgb(0xDCE3EC);
    s.outlineVariant = dark ? rgb(0x404B59) : rgb(0xE8EDF4);

    data.scaffoldBackground = dark ? rgb(0x171D25) : rgb(0xF6F8FB);
    data.dividerColour = s.outlineVariant;
    data.bodyColour = s.onSurface;
    data.displayColour = dark ? rgb(0xE8EEF5) : rgb(0x111827);
    data.filledButtonRadius = 16;
    data.filledButtonWeight = 800;
    data.iconButtonForeground = s.onSurfaceVariant;
    data.iconButtonRadius = 14;

    DialogThemeData& d = data.dialog;
    // The same translucent colour starts the gradient in tovraDialogDecoration, so a change to it
    // shows in both places.
    d.background = dialogGlassBaseColor(dark);
    d.elevation = 0;
    d.shadowColour = atOpacity(black, dark ? 0.28 : 0.06);
    d.surfaceTint = QColor(Qt::transparent);
    d.radius = 28;
    d.title = {headlineSmallSize, s.onSurface, 800, 1.12, 0};
    d.content = {bodyMediumSize, s.onSurface, 600, 1.35, 0};
    d.actionsPadding = QMarginsF(20, 0, 20, 18);
    d.barrierColour = atOpacity(black, dark ? 0.48 : 0.2);
    d.insetPadding = QMarginsF(24, 24, 24, 24);
    return data;
}

QColor pageColor(const ShellScheme& s) { return s.dark ? rgb(0x151B23) : rgb(0xF6F8FB); }
QColor panelColor(const ShellScheme& s) { return s.dark ? rgb(0x252D38) : white; }
QColor fieldColor(const ShellScheme& s) { return s.dark ? rgb(0x303A47) : rgb(0xF3F6FA); }
QColor glassFillColor(const ShellScheme& s) { return s.dark ? rgb(0x27313D) : white; }
QColor sidebarColor(const ShellScheme& s) { return s.dark ? rgb(0x1C2430) : white; }
// The dark line already carries an opacity of 0.58. Passing it through atOpacity replaces that
// value: 0.34 gives 0.34, not 0.58 times 0.34.
QColor lineColor(const ShellScheme& s) { return s.dark ? atOpacity(0xFF526071, 0.58) : rgb(0xDDE5EF); }
QColor brandTextColor(const ShellScheme& s) { return s.dark ? rgb(0x35D39C) : rgb(0x0E7761); }

QColor innerGlassColor(const ShellScheme& s)
{
    // With a scheme derived from shellSchemeOf, dark gives 0x313B48 at 0.22. Light gives white at
    // 0.62, because the lowest container is absent and the overridden surface stands in for it.
    return s.dark ? atOpacity(s.highestOrSurface(), 0.22) : atOpacity(s.lowestOrSurface(), 0.62);
}

QColor accountSubtleFill(const ShellScheme& s) { return s.dark ? atOpacity(white, 0.045) : rgb(0xF7FAFB); }
QColor accountValueColor(const ShellScheme& s) { return s.onSurface; }

QColor dialogGlassBaseColor(bool dark) { return dark ? atOpacity(0xFF212A34, 0.7) : atOpacity(0xFFFBFEFC, 0.84); }
// Forms a pair with onInkColor: 0x14221E is the fill in the light look and the label in the dark
// one. Change the two together, or the label may lose its contrast.
QColor inkFillColor(const ShellScheme& s) { return s.dark ? rgb(0xE3EAF1) : rgb(0x14221E); }
QColor onInkColor(const ShellScheme& s) { return s.dark ? rgb(0x14221E) : white; }
QColor actionTextColor(const ShellScheme& s) { return s.dark ? rgb(0x6EA8FE) : rgb(actionBlue); }
QColor cautionTextColor(const ShellScheme& s) { return s.dark ? rgb(0xF0B860) : rgb(0x8F5E14); }
QColor violetTextColor(const ShellScheme& s) { return s.dark ? rgb(0xA78BFA) : rgb(accentViolet); }
QColor onBrandColor(const ShellScheme& s) { return s.dark ? rgb(0x0B241B) : white; }

QColor accountAccentColor(const ShellScheme& scheme, const QColor& colour)
{
    // Whole colours are compared, opacity included: a translucent green is
    // someone's deliberate choice and stays as given.
    // (compared at full precision, so "nearly opaque" is not opaque).
    const QColor value = colour.toRgb();
    // The value is converted to RGB first because QColor's equality also compares the colour
    // model; the same green held as HSV would not match otherwise. The caller's own colour is what
    // gets returned when nothing is replaced.
    const auto is = [&value](QRgb role) { return value == QColor::fromRgba(role); };
    if (is(dangerRed) || is(warningAmber))
        return colour;
    // Both greens end up as one colour: 0xFF17C48B and 0xFF1FC59A each give 0x0E7761 in light and
    // 0x35D39C in dark.
    if (is(brandGreen) || is(successGreen))
        return brandTextColor(scheme);
    return colour;
}

// Gives the plain role colour, whatever the brightness; roleTextColor can then tint it for the
// look in effect. An empty or unknown name falls through to the blue.
QColor checkoutIconColor(const QString& icon)
{
    if (icon == periodSectionIcon)
        return rgb(accentOrange);
    if (icon == couponSectionIcon)
        return rgb(accentViolet);
    return rgb(actionBlue);
}

// In the dark look 0x7C3AED becomes 0xA78BFA, while in the light one both role colours come back
// as they are. The match needs full opacity, so apply atOpacity after this function and not before
// it.
QColor roleTextColor(const ShellScheme& scheme, const QColor& colour)
{
    const QColor value = colour.toRgb();
    if (value == rgb(actionBlue))
        return actionTextColor(scheme);
    if (value == rgb(accentViolet))
        return violetTextColor(scheme);
    return colour;
}

QList<BoxShadow> microShadow(const ShellScheme& s)
{
    // The outer braces make the list and the inner ones a single shadow: colour, offset, blur,
    // spread.
    return {{s.dark ? atOpacity(black, 0.04) : atOpacity(shadowNavy, 0.012), {0, 3}, 8, 0}};
}

QList<BoxShadow> softShadow(const ShellScheme& s)
{
    if (s.dark)
        return {{atOpacity(black, 0.14), {0, 12}, 18, 0}};
    return {{atOpacity(shadowNavy, 0.055), {0, 12}, 28, 0}};
}

QList<BoxShadow> dialogShadow(const ShellScheme& s)
{
    // It lies over the dialogs' barrier (black at 38 %): a faint page shadow
    // would not show there at all.
    if (s.dark)
        return {{atOpacity(black, 0.5), {0, 14}, 28, 0}};
    return {{atOpacity(black, 0.3), {0, 14}, 32, 0}};
}

QList<BoxShadow> glassShadow(const ShellScheme& s)
{
    // The second, green shadow is barely there: 0.004 is about 1/255, roughly one step of an 8-bit
    // alpha channel.
    if (s.dark)
        return {{atOpacity(black, 0.07), {0, 7}, 14, 0}, {atOpacity(brandGreen, 0.004), {0, 11}, 22, 0}};
    return {{atOpacity(shadowNavy, 0.018), {0, 7}, 16, 0}, {atOpacity(brandGreen, 0.008), {0, 11}, 22, 0}};
}

BoxDecoration accountInsetDecoration(const ShellScheme& s, double radius, const std::optional<QColor>& tint)
{
    BoxDecoration box;
    box.radius = radius;
    QColor farEnd;
    // The accent is chosen before the opacity is lowered. The other way round, a green at 0.024
    // would no longer equal the opaque role colour and would miss its replacement. In light,
    // brandGreen thus ends as 0x0E7761 at 0.024.
    if (tint)
        farEnd = atOpacity(accountAccentColor(s, *tint), s.dark ? 0.026 : 0.024);
    else
        farEnd = s.dark ? atOpacity(white, 0.018) : atOpacity(s.lowestOrSurface(), 0.42);
    box.gradient = {{0.0, atOpacity(white, s.dark ? 0.032 : 0.52)}, {1.0, farEnd}};
    box.borderColour = s.dark ? atOpacity(white, 0.05) : atOpacity(lineColor(s), 0.34);
    box.borderWidth = 1;
    return box;
}

BoxDecoration tovraDialogDecoration(const ShellScheme& s, double radius)
{
    BoxDecoration box;
    box.radius = radius;
    // Stops are listed in rising position. The neutral glass covers the first 74 % of the
    // diagonal, and the green comes in only over the last 26 %.
    box.gradient = {
        {0.0, dialogGlassBaseColor(s.dark)},
        {0.74, s.dark ? atOpacity(s.highestOrSurface(), 0.42) : atOpacity(white, 0.5)},
        {1.0, atOpacity(brandGreen, s.dark ? 0.08 : 0.055)},
    };
    box.borderColour = atOpacity(white, s.dark ? 0.14 : 0.82);
    box.borderWidth = 1;
    // The negative spreads pull the shadows in under the box. Before blurring, the first reaches
    // 16 - 12 = 4 below the bottom edge, while the second ends 22 - 12 = 10 inside it and shows
    // only through its blur of 40.
    box.shadows = {
        {atOpacity(black, s.dark ? 0.3 : 0.065), {0, 16}, 34, -12},
        {atOpacity(brandGreen, s.dark ? 0.08 : 0.075), {0, 12}, 40, -22},
    };
    return box;
}

} // namespace tovra::pages::brand
