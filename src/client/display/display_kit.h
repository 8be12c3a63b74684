#pragma once
// What the screens share for drawing: colour and text-style variants, sizes
// that follow the text scale, layout constants, text measurement at the text
// scale and derived theme colours, each theme build with caches of its own
// (the current build lives on GlobalState), and how a page is pushed. QML
// reaches them through the `Display` singleton (views/display_helpers.h).
#include "enum/enum.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QSizeF>
#include <QString>

#include <optional>

class QScreen;

namespace tovra {

// Colour variants. The alpha levels are the client's own (10 % is 15, not 26).
enum class Opacity { o0, o10, o38, o50, o60, o80 };
int alphaOf(Opacity level);
QColor withOpacity(const QColor& colour, Opacity level);
// The HSL lightness lowered by 0.05, kept within 0 to 1; alpha kept.
QColor darken(const QColor& colour);
// A linear blend by `amount` (0 to 1) toward black, or toward white in a dark
// theme.
QColor blendDarken(const QColor& colour, double amount, bool dark);

// The colours of a scheme the helpers derive from; absent containers fall
// back to their base colour.
struct DisplayScheme {
    bool dark = false;
    QColor primary;
    std::optional<QColor> primaryContainer;
    QColor secondary;
    std::optional<QColor> secondaryContainer;
    QColor surface;
    std::optional<QColor> surfaceContainer;

    bool operator==(const DisplayScheme&) const = default;
};

// The scheme unchanged when `pureBlack` is false; otherwise with a black
// surface and the surface container (else the surface) darkened.
DisplayScheme toPureBlack(const DisplayScheme& scheme, bool pureBlack);

// A text style as the helpers vary it.
struct TextStyle {
    std::optional<double> fontSize;
    std::optional<QColor> colour;
    int weight = 400;

    bool operator==(const TextStyle&) const = default;
};
// The font size raised by n; fails with std::invalid_argument when the style
// has no font size.
TextStyle adjustSize(TextStyle style, double n);
TextStyle toLight(TextStyle style);   // colour at alpha 204
TextStyle toLighter(TextStyle style); // colour at alpha 153
TextStyle toBold(TextStyle style);    // weight 700
// The theme's body-medium and title-medium styles.
TextStyle bodyMedium();
TextStyle titleMedium();

// Sizes following the text scale s: half of the scale's change (`ap`), and
// the same never above the number itself (`mAp`).
double ap(double n, double textScale);
double mAp(double n, double textScale);

inline constexpr double kHeaderHeight = 40;
// Sigma of the client's Gaussian blur (edges clamped), both directions.
inline constexpr double kCommonBlurSigma = 5;
// The platform's text scale factor (logical DPI / 96; 1 without a screen), as
// it was when first read.
double defaultTextScaleFactor();
// The text scale factor of that screen now (1 without one).
double screenTextScaleFactor(const QScreen* screen);
// The padding of an information card: 16.mAp on all four sides.
double baseInfoEdgeInsets(double textScale);
// The height of a dashboard tile n rows high, never below 0.
double widgetHeight(double rows, double textScale);

// How a page is pushed: in the mobile view a horizontal shared-axis
// transition (the platform's usual length); otherwise a 200 ms fade.
struct PageTransition {
    enum class Kind { sharedAxis, fade };
    Kind kind = Kind::fade;
    int durationMs = 200;

    bool operator==(const PageTransition&) const = default;
};
PageTransition pageTransition(ViewMode mode);

// Whether a scroll view gets the client's scroll bar: vertical views on a
// desktop platform.
bool hasCommonScrollBar(bool vertical, bool desktopPlatform = true);

// A text laid out as it is shown.
struct TextLayout {
    QSizeF size;
    // The lines shown.
    int lines = 0;
    // More lines would have followed the last one shown.
    bool exceeded = false;
    // What is shown: the lines kept, the last cut to end with the ellipsis
    // when more followed.
    QString shown;
};

// The ellipsis at the end of a text cut at its last line.
inline constexpr char16_t kEllipsis[] = u"...";

// Text measurement at one text scale; its cache lives until the next theme
// build makes a new Measure.
class Measure {
public:
    explicit Measure(double textScale, QString family = {});

    double textScale() const { return textScale_; }
    // The text laid out left to right at most `maxLines` lines (0: as many
    // as it has) and `maxWidth` wide (none: lines are the text's own). A
    // text with more lines is cut after its last line shown, which then
    // ends with the ellipsis "..." within the width; at no width limit the
    // lines are only cut, as there is no width to end at.
    TextLayout computeText(const QString& text, const TextStyle& style, int maxLines = 0,
                           std::optional<double> maxWidth = std::nullopt);
    // The laid-out size without a width limit (lines are the text's own).
    QSizeF computeTextSize(const QString& text, const TextStyle& style, int maxLines = 0);
    // Whether the text needs more than `maxLines` lines at that width.
    bool computeTextIsOverflow(const QString& text, const TextStyle& style, int maxLines, double maxWidth);
    // Height of "X" in the style, measured once per Measure.
    double bodyMediumHeight();
    double titleMediumHeight();

    // How many layouts this object has made (the cache saves the rest).
    int layoutCount() const { return layouts_; }

private:
    struct Layout {
        QSizeF size;
        int lines = 0;
    };
    Layout layout(const QString& text, const TextStyle& style, std::optional<double> maxWidth);
    double cached(const QString& key, const TextStyle& style);
    QFont font(const TextStyle& style) const;

    double textScale_;
    QString family_;
    QHash<QString, double> cache_;
    int layouts_ = 0;
};

// Theme colours derived once per theme build.
class CommonTheme {
public:
    CommonTheme(DisplayScheme scheme, double textScale);

    const DisplayScheme& scheme() const { return scheme_; }
    double textScale() const { return textScale_; }
    // The primary container (else primary) blended 30 % darker (lighter when
    // dark); the secondary container (else secondary) 20 %.
    QColor darken3PrimaryContainer();
    QColor darken2SecondaryContainer();

private:
    QColor cached(const QString& key, const QColor& base, double amount);

    DisplayScheme scheme_;
    double textScale_;
    QHash<QString, QColor> cache_;
};

} // namespace tovra
