/*
 * Chooses between the theme mode's brightness and the platform's, and builds the display colours
 * from a generated scheme on fixed light or dark surfaces.
 */
#include "providers/color_scheme.h"

namespace tovra {

Brightness themeBrightness(ThemeMode mode, Brightness platform)
{
    switch (mode) {
    case ThemeMode::light:
        return Brightness::light;
    case ThemeMode::dark:
        return Brightness::dark;
    case ThemeMode::system:
        // Leaves the switch, so that the platform's brightness is returned below.
        break;
    }
    return platform;
}

DisplayScheme displaySchemeOf(const ColorScheme& scheme, bool pureBlack)
{
    const bool dark = scheme.brightness == Brightness::dark;
    DisplayScheme out;
    out.dark = dark;
    out.primary = QColor::fromRgba(static_cast<QRgb>(scheme.seed));
    // A seed without alpha would draw nothing.
    out.primary.setAlpha(255);
    out.secondary = dark ? QColor(0xC2, 0xC5, 0xDD) : QColor(0x5A, 0x5D, 0x72);
    out.surface = dark ? QColor(0x12, 0x13, 0x18) : QColor(Qt::white);
    // A light scheme keeps the container colour DisplayScheme starts with.
    if (dark)
        out.surfaceContainer = QColor(0x1E, 0x1F, 0x25);
    return dark ? toPureBlack(out, pureBlack) : out;
}

} // namespace tovra
