/*
 * Stands between QML and the display functions: arguments are checked here, then passed on with
 * the text scale or brightness of the current theme. Measure and theme are fetched from the global
 * state on each call, so results follow a theme build without a copy being kept here. setTheme()
 * starts such a build, and the listener added in the constructor turns it into themeChanged, on
 * which QML reads its bindings again.
 */
#include "views/display_helpers.h"

#include "common/print.h"
#include "providers/global_state.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {
double finite(double n) { return std::isfinite(n) ? n : 0.0; }

// Only exact levels match: 38 gives o38, while 37 or 40 gives none rather than the nearest level.
std::optional<Opacity> levelFor(int percent)
{
    switch (percent) {
    case 0:
        return Opacity::o0;
    case 10:
        return Opacity::o10;
    case 38:
        return Opacity::o38;
    case 50:
        return Opacity::o50;
    case 60:
        return Opacity::o60;
    case 80:
        return Opacity::o80;
    default:
        return std::nullopt;
    }
}
} // namespace

DisplayHelpers::DisplayHelpers(GlobalState& state, QObject* parent) : QObject(parent), state_(state)
{
    state_.addThemeListener(this, [this] { Q_EMIT themeChanged(); });
}

void DisplayHelpers::setTheme(DisplayScheme scheme, double textScale)
{
    state_.buildTheme(std::move(scheme), textScale);
}

Measure& DisplayHelpers::measure() const { return state_.measure(); }
CommonTheme& DisplayHelpers::theme() const { return state_.theme(); }

QColor DisplayHelpers::opacity(const QColor& colour, int percent) const
{
    const auto level = levelFor(percent);
    if (!level) {
        commonPrint().log(u"Display.opacity: no level %1; the colour stays as it is"_s.arg(percent), LogLevel::warning);
        return colour;
    }
    return withOpacity(colour, *level);
}

// The qualifier is needed, as the bare name would find this member instead of the free function.
QColor DisplayHelpers::darken(const QColor& colour) const { return tovra::darken(colour); }

QColor DisplayHelpers::blendDarken(const QColor& colour, double amount) const
{
    return tovra::blendDarken(colour, finite(amount), dark());
}

double DisplayHelpers::ap(double n) const { return tovra::ap(finite(n), textScaleFactor()); }
double DisplayHelpers::mAp(double n) const { return tovra::mAp(finite(n), textScaleFactor()); }
double DisplayHelpers::widgetHeight(double rows) const { return tovra::widgetHeight(finite(rows), textScaleFactor()); }

QVariantMap DisplayHelpers::pushTransition(double viewWidth) const
{
    // The width selects a view mode and the mode selects the transition, so two widths within one
    // mode push alike.
    const PageTransition t = pageTransition(viewModeForWidth(finite(viewWidth)));
    return {{u"kind"_s, t.kind == PageTransition::Kind::fade ? u"fade"_s : u"sharedAxis"_s},
            {u"duration"_s, t.durationMs}};
}

bool DisplayHelpers::scrollBar(bool vertical) const { return hasCommonScrollBar(vertical); }

QSizeF DisplayHelpers::textSize(const QString& text, double fontSize, int weight, int maxLines, double maxWidth)
{
    // The default of -1 becomes no limit below, but infinity turns into 0 here and so acts as a
    // limit of 0.
    const double width = finite(maxWidth);
    return measure()
        .computeText(text, TextStyle{std::max(0.0, finite(fontSize)), std::nullopt, weight}, std::max(0, maxLines),
                     width >= 0 ? std::optional<double>(width) : std::nullopt)
        .size;
}

bool DisplayHelpers::textOverflows(const QString& text, double fontSize, int weight, int maxLines, double maxWidth)
{
    // Unlike in textSize(), the line count and a negative width go on as given; the font size is
    // still raised to at least 0.
    return measure().computeTextIsOverflow(text, TextStyle{std::max(0.0, finite(fontSize)), std::nullopt, weight},
                                           maxLines, finite(maxWidth));
}

void DisplayHelpers::showNotifier(const QString& text) const { state_.showNotifier(text); }

} // namespace tovra
