#pragma once
// The shell's house style as data: the theme the shell derives from the
// application theme in effect, the named colours of its light and dark
// looks, three shadow recipes and two box decorations. Every function takes
// the colour scheme in effect and decides light or dark by that scheme's
// brightness alone; the shell never chooses the brightness itself.
//
// A colour "at" a fraction is that colour with its opacity replaced by the
// fraction (`atOpacity`), never multiplied.
#include "display/display_kit.h"

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QString>

#include <optional>

namespace tovra::pages::brand {

// Fixed role colours, the same in light and dark.
inline constexpr QRgb brandGreen = 0xFF17C48B;
inline constexpr QRgb actionBlue = 0xFF2563EB;
inline constexpr QRgb dangerRed = 0xFFE5484D;
inline constexpr QRgb warningAmber = 0xFFE79A2F;
inline constexpr QRgb successGreen = 0xFF1FC59A;
inline constexpr QRgb accentOrange = 0xFFFF8A00;
inline constexpr QRgb accentViolet = 0xFF7C3AED;

// The colour with its opacity set to `fraction` (0 to 1).
QColor atOpacity(QColor colour, double fraction);
inline QColor atOpacity(QRgb rgb, double fraction) { return atOpacity(QColor::fromRgba(rgb), fraction); }

// The colours of a scheme that the shell reads. Surface containers a scheme
// may lack are absent; readers fall back to the surface colour.
struct ShellScheme {
    bool dark = false;
    QColor primary;
    QColor secondary;
    QColor surface;
    std::optional<QColor> surfaceContainerLowest;
    std::optional<QColor> surfaceContainerLow;
    std::optional<QColor> surfaceContainerHighest;
    QColor onSurface;
    QColor onSurfaceVariant;
    QColor outline;
    QColor outlineVariant;
    QColor error;

    QColor lowestOrSurface() const { return surfaceContainerLowest.value_or(surface); }
    QColor lowOrSurface() const { return surfaceContainerLow.value_or(surface); }
    QColor highestOrSurface() const { return surfaceContainerHighest.value_or(surface); }

    bool operator==(const ShellScheme&) const = default;
};

// The application theme's scheme as the shell reads it. The application's
// scheme names no surface containers beyond its one middle container, so
// these stay absent; the "on", outline and error colours are the toolkit's
// baseline for the brightness.
ShellScheme shellSchemeOf(const DisplayScheme& scheme);

struct ShellTextStyle {
    double fontSize = 14;
    QColor colour;
    int weight = 400;
    double lineHeight = 1.0;
    double letterSpacing = 0;

    bool operator==(const ShellTextStyle&) const = default;
};

struct DialogThemeData {
    QColor background;
    double elevation = 0;
    QColor shadowColour;
    QColor surfaceTint;
    double radius = 28;
    ShellTextStyle title;
    ShellTextStyle content;
    QMarginsF actionsPadding;
    QColor barrierColour;
    QMarginsF insetPadding;

    bool operator==(const DialogThemeData&) const = default;
};

// The theme the shell installs over everything it shows.
struct ShellThemeData {
    ShellScheme scheme;
    QColor scaffoldBackground;
    QColor dividerColour;
    QColor bodyColour;
    QColor displayColour;
    double filledButtonRadius = 16;
    int filledButtonWeight = 800;
    QColor iconButtonForeground;
    double iconButtonRadius = 14;
    DialogThemeData dialog;

    bool operator==(const ShellThemeData&) const = default;
};

// The sizes of the text styles the derived theme starts from.
inline constexpr double headlineSmallSize = 24;
inline constexpr double bodyMediumSize = 14;

ShellThemeData tovraThemeData(const ShellScheme& inEffect);

// Named colours, by the brightness of the scheme in effect.
QColor pageColor(const ShellScheme& scheme);
QColor panelColor(const ShellScheme& scheme);
QColor fieldColor(const ShellScheme& scheme);
QColor glassFillColor(const ShellScheme& scheme);
QColor sidebarColor(const ShellScheme& scheme);
QColor lineColor(const ShellScheme& scheme);
QColor brandTextColor(const ShellScheme& scheme);
QColor innerGlassColor(const ShellScheme& scheme);
QColor accountSubtleFill(const ShellScheme& scheme);
QColor accountValueColor(const ShellScheme& scheme);
QColor dialogGlassBaseColor(bool dark);
// The strong fill of the store's and the checkout's main buttons and the
// colour of their label and icon: white on near-black in the light look,
// near-black on near-white in the dark one, so the button stands out from
// the cards it lies on in either.
QColor inkFillColor(const ShellScheme& scheme);
QColor onInkColor(const ShellScheme& scheme);
// Texts and icons drawn in a role colour on the cards: the role colour itself
// in the light look; in the dark one a lighter tint of the same hue, as the
// role colour reads too dark on dark cards. The action blue, the amber-brown
// of a pending state (darker in the light look too, for its small bold text),
// the checkout's violet, and the label on a brand-green fill.
QColor actionTextColor(const ShellScheme& scheme);
QColor cautionTextColor(const ShellScheme& scheme);
QColor violetTextColor(const ShellScheme& scheme);
QColor onBrandColor(const ShellScheme& scheme);

// Greens that account views pass in become the brightness-adjusted brand
// text colour; every other colour (opacity included) is returned unchanged.
QColor accountAccentColor(const ShellScheme& scheme, const QColor& colour);

// The icon colour of a checkout section header, by the icon's name.
inline const QString periodSectionIcon = QStringLiteral("event_repeat_rounded");
inline const QString couponSectionIcon = QStringLiteral("confirmation_number_outlined");
QColor checkoutIconColor(const QString& icon);
// A role colour drawn as a text or icon: the action blue and the violet take
// their text tints (the lighter ones in the dark look); any other colour is
// returned unchanged.
QColor roleTextColor(const ShellScheme& scheme, const QColor& colour);

struct BoxShadow {
    QColor colour;
    QPointF offset;
    double blur = 0;
    double spread = 0;

    bool operator==(const BoxShadow&) const = default;
};

QList<BoxShadow> microShadow(const ShellScheme& scheme);
QList<BoxShadow> softShadow(const ShellScheme& scheme);
QList<BoxShadow> glassShadow(const ShellScheme& scheme);
// The shadow the common dialog casts over the dim behind it.
QList<BoxShadow> dialogShadow(const ShellScheme& scheme);

struct GradientStop {
    double position = 0;
    QColor colour;

    bool operator==(const GradientStop&) const = default;
};

// A rounded box with a gradient from its top-left to its bottom-right corner.
struct BoxDecoration {
    double radius = 0;
    QList<GradientStop> gradient;
    QColor borderColour;
    double borderWidth = 1;
    QList<BoxShadow> shadows;

    bool operator==(const BoxDecoration&) const = default;
};

// The background of inset rows and boxes; a tint colours the fill's far end
// (through accountAccentColor), never the border.
BoxDecoration accountInsetDecoration(const ShellScheme& scheme, double radius,
                                     const std::optional<QColor>& tint = std::nullopt);
// The glass background of the shell's dialogs.
BoxDecoration tovraDialogDecoration(const ShellScheme& scheme, double radius);

} // namespace tovra::pages::brand
