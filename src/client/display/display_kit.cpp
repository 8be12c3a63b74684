/*
 * Supplies colour and text-style variants, scaled sizes and text measurement for drawing. The
 * colour and style functions hand back changed copies, while Measure and CommonTheme hold state,
 * each filling a cache under fixed names on first use. A Measure turns a style into a pixel-sized
 * font at its text scale, lets QTextLayout break the text into lines and adds up their heights.
 * Neither cache is ever cleared, so a new scale or scheme needs a new object.
 */
#include "display/display_kit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {
// Wide enough for any text: "no width limit".
constexpr double unbounded = 1e7;

int lerpChannel(int from, int to, double t) { return std::clamp(int(std::lround(from + (to - from) * t)), 0, 255); }
} // namespace

int alphaOf(Opacity level)
{
    switch (level) {
    case Opacity::o0:
        return 0;
    case Opacity::o10:
        return 15;
    case Opacity::o38:
        return 97;
    case Opacity::o50:
        return 128;
    case Opacity::o60:
        return 153;
    case Opacity::o80:
        return 204;
    }
    return 255;
}

QColor withOpacity(const QColor& colour, Opacity level)
{
    QColor out = colour;
    out.setAlpha(alphaOf(level));
    return out;
}

QColor darken(const QColor& colour)
{
    const QColor hsl = colour.toHsl();
    // Near black the subtraction would go below zero, so the clamp keeps the value valid for
    // fromHslF.
    const double lightness = std::clamp(double(hsl.lightnessF()) - 0.05, 0.0, 1.0);
    QColor out = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), float(lightness), hsl.alphaF());
    return out.toRgb();
}

QColor blendDarken(const QColor& colour, double amount, bool dark)
{
    const double t = std::clamp(amount, 0.0, 1.0);
    const int target = dark ? 255 : 0;
    // Alpha moves toward 255 as well, so a translucent colour grows more opaque: alpha 100 at
    // amount 0.2 becomes 131.
    return QColor(lerpChannel(colour.red(), target, t), lerpChannel(colour.green(), target, t),
                  lerpChannel(colour.blue(), target, t), lerpChannel(colour.alpha(), 255, t));
}

DisplayScheme toPureBlack(const DisplayScheme& scheme, bool pureBlack)
{
    if (!pureBlack)
        return scheme;
    DisplayScheme out = scheme;
    out.surface = QColor(Qt::black);
    // Derived from the incoming scheme, not from `out`, whose surface is already black and could
    // not get darker.
    out.surfaceContainer = darken(scheme.surfaceContainer.value_or(scheme.surface));
    return out;
}

TextStyle adjustSize(TextStyle style, double n)
{
    if (!style.fontSize)
        throw std::invalid_argument("The text style has no font size to adjust");
    *style.fontSize += n;
    return style;
}

TextStyle toLight(TextStyle style)
{
    // The alpha is replaced, not multiplied, so the result does not depend on how translucent the
    // colour was. A style without a colour passes through unchanged.
    if (style.colour)
        style.colour = withOpacity(*style.colour, Opacity::o80);
    return style;
}

TextStyle toLighter(TextStyle style)
{
    if (style.colour)
        style.colour = withOpacity(*style.colour, Opacity::o60);
    return style;
}

TextStyle toBold(TextStyle style)
{
    style.weight = 700;
    return style;
}

TextStyle bodyMedium() { return TextStyle{14, std::nullopt, 400}; }
TextStyle titleMedium() { return TextStyle{16, std::nullopt, 500}; }

// At scale 1.5 the factor is 1.25, so 16 becomes 20.
double ap(double n, double textScale) { return n * ((textScale - 1) * 0.5 + 1); }
// At scale 0.5 the factor is 0.75 and 16 becomes 12; at 1.5 the cap holds it at 16.
double mAp(double n, double textScale) { return n * std::min(1.0, (textScale - 1) * 0.5 + 1); }

double screenTextScaleFactor(const QScreen* screen)
{
    // A missing screen counts as 0 dpi, which the next test turns into the neutral factor 1.
    const double dpi = screen ? screen->logicalDotsPerInch() : 0;
    return std::isfinite(dpi) && dpi > 0 ? dpi / 96.0 : 1.0;
}

double defaultTextScaleFactor()
{
    // Evaluated on the first call only. If there is no primary screen at that moment, the factor 1
    // stays for the rest of the process.
    static const double factor = screenTextScaleFactor(QGuiApplication::primaryScreen());
    return factor;
}

double baseInfoEdgeInsets(double textScale) { return mAp(16, textScale); }

double widgetHeight(double rows, double textScale)
{
    // Each row brings its own height plus a gap, and the gap after the last row is taken off: 2
    // rows at scale 1 give 2 * 94 - 14 = 174. Zero rows would give -14, hence the floor.
    return std::max(0.0, rows * (ap(80, textScale) + mAp(14, textScale)) - mAp(14, textScale));
}

PageTransition pageTransition(ViewMode mode)
{
    if (mode == ViewMode::mobile)
        return {PageTransition::Kind::sharedAxis, 300};
    return {PageTransition::Kind::fade, 200};
}

bool hasCommonScrollBar(bool vertical, bool desktopPlatform) { return vertical && desktopPlatform; }

Measure::Measure(double textScale, QString family) : textScale_(textScale), family_(std::move(family)) {}

QFont Measure::font(const TextStyle& style) const
{
    QFont f = family_.isEmpty() ? QGuiApplication::font() : QFont(family_);
    // QFont accepts only pixel sizes above zero, so tiny sizes or scales end at 1. A style without
    // a size counts as 14.
    f.setPixelSize(std::max(1, int(std::lround(style.fontSize.value_or(14) * textScale_))));
    f.setWeight(QFont::Weight(std::clamp(style.weight, 1, 1000)));
    return f;
}

Measure::Layout Measure::layout(const QString& text, const TextStyle& style, std::optional<double> maxWidth)
{
    ++layouts_;
    QString content = text;
    // QTextLayout does not break lines at a newline character, but it does at the line separator.
    content.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(content, font(style));
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(maxWidth ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    Layout out;
    double width = 0;
    double height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the line is measured or the next one created, because it
        // decides how much text the line takes.
        line.setLineWidth(maxWidth.value_or(unbounded));
        width = std::max(width, double(line.naturalTextWidth()));
        height += line.height();
        ++out.lines;
    }
    layout.endLayout();
    out.size = QSizeF(width, height);
    return out;
}

TextLayout Measure::computeText(const QString& text, const TextStyle& style, int maxLines,
                                std::optional<double> maxWidth)
{
    ++layouts_;
    // A negative width would be meaningless to the line breaker and to the final size, so it
    // counts as no room.
    if (maxWidth)
        maxWidth = std::max(0.0, *maxWidth);
    QString content = text;
    content.replace(u'\n', QChar::LineSeparator);
    const QFont f = font(style);
    QTextLayout layout(content, f);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(maxWidth ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    TextLayout out;
    double height = 0;
    // The widest line before the last one shown, and that last line.
    double widthBefore = 0;
    double lastWidth = 0;
    int lastStart = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(maxWidth.value_or(unbounded));
        // The line beyond the limit is created just to learn that it exists, and is left before it
        // adds to the height or the count. With a limit of 2, a third line sets `exceeded`.
        if (maxLines > 0 && out.lines == maxLines) {
            out.exceeded = true;
            break;
        }
        // The last line is kept apart from the maximum because shortening it for the ellipsis
        // changes its width.
        widthBefore = std::max(widthBefore, lastWidth);
        lastWidth = line.naturalTextWidth();
        lastStart = line.textStart();
        height += line.height();
        ++out.lines;
    }
    layout.endLayout();
    out.shown = text;
    if (out.exceeded) {
        // The offset comes from `content` but fits `text` too, since newlines were replaced one
        // character for one.
        const QString before = text.left(lastStart);
        const QString rest = text.mid(lastStart);
        if (!maxWidth) {
            // Lines are the text's own: the last shown ends at its break.
            out.shown = before + rest.section(u'\n', 0, 0);
        } else {
            // The last line keeps, by whole characters as the reader sees
            // them, what of the rest fits before the ellipsis.
            const QString ellipsis = QString::fromUtf16(kEllipsis);
            const QFontMetricsF metrics(f);
            // This can be negative when the ellipsis alone is too wide. Then nothing of the rest
            // is kept and only the ellipsis ends the text.
            const double room = *maxWidth - metrics.horizontalAdvance(ellipsis);
            QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, rest);
            qsizetype kept = 0;
            // toNextBoundary gives -1 past the end, which stops the loop. Stepping by graphemes
            // never splits a surrogate pair or a combined character.
            for (qsizetype at = graphemes.toNextBoundary(); at > 0; at = graphemes.toNextBoundary()) {
                if (rest.at(at - 1) == u'\n' || metrics.horizontalAdvance(rest.left(at)) > room)
                    break;
                kept = at;
            }
            // Trimming keeps a space at the cut from standing before the ellipsis.
            const QString last = rest.left(kept).trimmed() + ellipsis;
            out.shown = before + last;
            // The cap matters when even the ellipsis is wider than the limit: the reported width
            // still stays within it.
            lastWidth = std::min(*maxWidth, metrics.horizontalAdvance(last));
        }
    }
    out.size = QSizeF(std::max(widthBefore, lastWidth), height);
    return out;
}

QSizeF Measure::computeTextSize(const QString& text, const TextStyle& style, int maxLines)
{
    return computeText(text, style, std::max(0, maxLines)).size;
}

bool Measure::computeTextIsOverflow(const QString& text, const TextStyle& style, int maxLines, double maxWidth)
{
    // Unlike in computeText, a limit of 0 means one line here, not unlimited. The text is laid out
    // in full to count its lines.
    return layout(text, style, std::max(0.0, maxWidth)).lines > std::max(1, maxLines);
}

// The key alone identifies an entry, so one key must always go with the same style.
double Measure::cached(const QString& key, const TextStyle& style)
{
    auto it = cache_.constFind(key);
    if (it != cache_.cend())
        return *it;
    const double height = layout(u"X"_s, style, std::nullopt).size.height();
    cache_.insert(key, height);
    return height;
}

double Measure::bodyMediumHeight() { return cached(u"bodyMediumHeight"_s, bodyMedium()); }
double Measure::titleMediumHeight() { return cached(u"titleMediumHeight"_s, titleMedium()); }

CommonTheme::CommonTheme(DisplayScheme scheme, double textScale) : scheme_(std::move(scheme)), textScale_(textScale) {}

// Base and amount are not part of the key, so each key must stand for one fixed pair. The scheme
// has no setter, which keeps stored colours valid.
QColor CommonTheme::cached(const QString& key, const QColor& base, double amount)
{
    auto it = cache_.constFind(key);
    if (it != cache_.cend())
        return *it;
    const QColor colour = blendDarken(base, amount, scheme_.dark);
    cache_.insert(key, colour);
    return colour;
}

QColor CommonTheme::darken3PrimaryContainer()
{
    return cached(u"darken3PrimaryContainer"_s, scheme_.primaryContainer.value_or(scheme_.primary), 0.3);
}

QColor CommonTheme::darken2SecondaryContainer()
{
    return cached(u"darken2SecondaryContainer"_s, scheme_.secondaryContainer.value_or(scheme_.secondary), 0.2);
}

} // namespace tovra
