#pragma once
// Pictures taken from the X screen as a person sees it: the root window's
// pixels in an area, whatever process drew them, and the checks a picture
// must pass before it is written.
#include <QImage>
#include <QRect>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace tovra::screenshots {

// The pixels of the area of the primary screen (clipped to the screen), read
// from the root window; null when there is nothing to read.
QImage grabScreenArea(const QRect& area);

// Grabs the area until two grabs a short while apart agree (animations have
// settled) and are not blank (the first frame has been drawn); then the last
// grab. A window's first frame comes when it comes (a loaded machine makes
// it late): only the hang guard ends the wait, and then the last grab,
// blank or not, is given for the caller's checks.
QImage grabSettled(const QRect& area);

// The same over any source of pictures (`grab` gives the current one).
QImage settledPicture(const std::function<QImage()>& grab);

// Why the picture shows nothing, or none when it shows something: a null or
// empty picture, one colour over all of it but a few pixels, as an unpainted
// window or a surface the screen never received gives.
std::optional<QString> blankReason(const QImage& image);

// Why the texts would show without their glyphs, or none when the fonts are
// installed (asked of fontconfig, as the toolkit finds its fonts): a Noto CJK
// font for the Chinese texts, and the icon font whose ligatures the title
// bar's buttons are.
std::optional<QString> missingFonts();

} // namespace tovra::screenshots
