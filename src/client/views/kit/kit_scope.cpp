/*
 * Lets views reach the navigator around them without knowing its type: it walks up the item tree
 * to a marked item and calls that item's QML methods by name. showSheet and showExtend pick a
 * presentation from the view mode and pass the side sheet case to showModalSideSheet; all of them
 * end in present, which makes the call and returns the item shown. The rest are small computations
 * on colours, sizes and easings. The blur switch is the only state held, so each call looks up the
 * navigator and the view mode afresh.
 */
#include "kit_scope.h"

#include "providers/app_state_cells.h"
#include "providers/global_state.h"
#include "sheet_provider.h"

#include <QEasingCurve>
#include <QQuickWindow>

#include <algorithm>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {

// An item without the property reads as false, so ordinary items are passed over and a navigator
// has to declare it.
bool isNavigator(const QQuickItem* item) { return item->property("isKitNavigator").toBool(); }

QQuickItem* findGuard(QQuickItem* item)
{
    // The item itself is tested before its children, so popGuardIn can return the very item it was
    // given.
    if (item->property("isKitPopGuard").toBool())
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findGuard(child))
            return found;
    return nullptr;
}

double eased(double c1x, double c1y, double c2x, double c2y, double t)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(c1x, c1y), QPointF(c2x, c2y), QPointF(1, 1));
    return curve.valueForProgress(std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0);
}

} // namespace

// The mask removes alpha and the zero fill keeps leading zeros: red 0, green 0, blue 10 gives
// 00000a.
QString colorToHex(const QColor& colour)
{
    // Always the six digits: cutting two digits off the ARGB text would leave
    // five or fewer (no colour at all) for an alpha below 16.
    return u"%1"_s.arg(uint(colour.rgba() & 0xFFFFFFu), 6, 16, QChar(u'0'));
}

QString themedSvg(QString svg, const IllustrationColours& colours)
{
    const std::pair<QString, QColor> replacements[] = {
        {u"#E8DEF8"_s, colours.secondaryContainer},
        {u"#6750A4"_s, colours.primary},
        {u"#FDF7FF"_s, colours.surface},
        {u"#C4C7C5"_s, colours.outlineVariant},
    };
    // The replacements run one after another over the same text. A theme colour equal to a later
    // placeholder is not replaced again, because colorToHex writes lower-case digits and the
    // search for the upper-case placeholders is case-sensitive.
    for (const auto& [text, colour] : replacements)
        svg.replace(text, u"#"_s + colorToHex(colour), Qt::CaseSensitive);
    return svg;
}

double loadingStarSide(double maxWidth, double maxHeight)
{
    // Zero is a real limit: 0 and 50 give 0, while infinity and 50 give 50.
    auto bounded = [](double v) { return std::isfinite(v) && v >= 0; };
    if (bounded(maxWidth) && bounded(maxHeight))
        return std::min(maxWidth, maxHeight);
    if (bounded(maxWidth))
        return maxWidth;
    if (bounded(maxHeight))
        return maxHeight;
    return 32;
}

// The renderer is asked once, here; setBlurEnabled can override the answer either way.
KitScope::KitScope(QObject* parent)
    : QObject(parent), blurEnabled_(QQuickWindow::graphicsApi() != QSGRendererInterface::Software)
{}

void KitScope::setBlurEnabled(bool on)
{
    if (on == blurEnabled_)
        return;
    blurEnabled_ = on;
    Q_EMIT blurEnabledChanged();
}

bool KitScope::isMobileView() const
{
    StateContainer* state = globalState().container();
    return state && state->read(isMobileViewProvider());
}

QQuickItem* KitScope::navigatorOf(QQuickItem* item, bool root) const
{
    QQuickItem* found = nullptr;
    // The search begins at the parent, so a navigator passed in finds the one around it, not
    // itself.
    for (QQuickItem* at = item ? item->parentItem() : nullptr; at; at = at->parentItem()) {
        if (!isNavigator(at))
            continue;
        // With root the walk goes on and each navigator replaces the one before, which leaves the
        // outermost.
        found = at;
        if (!root)
            break;
    }
    return found;
}

qmlenums::SheetType KitScope::sheetTypeOf(QQuickItem* item) const
{
    const SheetProvider* provider = SheetProvider::of(item);
    return provider ? provider->type() : qmlenums::SheetType::page;
}

bool KitScope::safeNestedPop(QQuickItem* item, const QVariant& result) const
{
    QQuickItem* navigator = navigatorOf(item);
    // True means that the navigator's pop was called; what pop itself returns is not looked at.
    return navigator && QMetaObject::invokeMethod(navigator, "pop", Q_ARG(QVariant, result));
}

double KitScope::standardDecelerate(double t) const { return eased(0, 0, 0, 1, t); }
double KitScope::ease(double t) const { return eased(0.25, 0.1, 0.25, 1, t); }

namespace {

// The number of arguments has to match the parameters of the QML function, or the call fails and
// the result is null. At most four are passed on, as many as the side sheet takes.
QQuickItem* present(QQuickItem* navigator, const char* method, QVariantList args)
{
    if (!navigator)
        return nullptr;
    QVariant shown;
    // Slots left at their default count as absent, so a method with two parameters can go through
    // the same call. The filled ones point into args, which this function owns until the call has
    // returned.
    QGenericArgument a[4];
    for (qsizetype i = 0; i < args.size() && i < 4; ++i)
        a[i] = Q_ARG(QVariant, args[i]);
    if (!QMetaObject::invokeMethod(navigator, method, Q_RETURN_ARG(QVariant, shown), a[0], a[1], a[2], a[3]))
        return nullptr;
    // Null as well if the method returned something other than an item.
    return shown.value<QQuickItem*>();
}

QVariant callback(const QJSValue& onResult) { return QVariant::fromValue(onResult); }

} // namespace

QQuickItem* KitScope::showModalSideSheet(QQuickItem* context, QQmlComponent* content, const QVariantMap& options,
                                         const QJSValue& onResult) const
{
    if (!content)
        return nullptr;
    // A missing, NaN or infinite width becomes 360 and a negative one 0.
    const double maximumWidth = options.value(u"maximumWidth"_s, 360.0).toDouble();
    return present(navigatorOf(context), "presentSideSheet",
                   {QVariant::fromValue(content), std::isfinite(maximumWidth) ? std::max(0.0, maximumWidth) : 360.0,
                    options.value(u"blur"_s).toBool(), callback(onResult)});
}

QQuickItem* KitScope::showSheet(QQuickItem* context, QQmlComponent* content, const QJSValue& onResult) const
{
    // Checked here too, because the bottom sheet branch does not pass through showModalSideSheet
    // and present checks only the navigator.
    if (!content)
        return nullptr;
    if (isMobileView())
        return present(navigatorOf(context), "presentBottomSheet", {QVariant::fromValue(content), callback(onResult)});
    return showModalSideSheet(context, content, {{u"maximumWidth"_s, 360.0}, {u"blur"_s, true}}, onResult);
}

QQuickItem* KitScope::showExtend(QQuickItem* context, QQmlComponent* content, const QVariantMap& props,
                                 const QJSValue& onResult) const
{
    if (!content)
        return nullptr;
    if (isMobileView() || props.value(u"forcePage"_s).toBool())
        return present(navigatorOf(context), "presentPage", {QVariant::fromValue(content), callback(onResult)});
    // The options are built anew, so blur is the only entry of props that reaches the side sheet;
    // a maximumWidth in props has no effect.
    return showModalSideSheet(context, content,
                              {{u"maximumWidth"_s, 360.0}, {u"blur"_s, props.value(u"blur"_s).toBool()}}, onResult);
}

QQuickItem* KitScope::popGuardIn(QQuickItem* item) const { return item ? findGuard(item) : nullptr; }

} // namespace tovra
