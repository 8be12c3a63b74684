/*
 * Keeps a derived shell theme and the text scale in step with the global state and hands them to
 * QML as plain values. The constructor takes a first snapshot and then listens for theme builds;
 * each build runs rebuild, which replaces the snapshot and signals only real differences. Getters
 * and invokables compute from that snapshot through the functions of the brand namespace, and the
 * helpers at the top turn the resulting structs into variant maps and lists.
 */
#include "pages/tovra/brand/shell_theme_bridge.h"

#include "views/frame_services.h"
#include "views/qml_singleton.h"

#include <QQmlEngine>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tovra::pages::brand {

namespace {

// QML reads these entries by key, and a misspelt key yields undefined there instead of a build
// error. Rename a key only together with its readers; note "color" here against colour in the
// struct.
QVariantMap shadowMap(const BoxShadow& shadow)
{
    return {{u"color"_s, shadow.colour},
            {u"x"_s, shadow.offset.x()},
            {u"y"_s, shadow.offset.y()},
            {u"blur"_s, shadow.blur},
            {u"spread"_s, shadow.spread}};
}

QVariantList shadowList(const QList<BoxShadow>& shadows)
{
    QVariantList out;
    for (const BoxShadow& shadow : shadows)
        out.append(shadowMap(shadow));
    return out;
}

QVariantMap decorationMap(const BoxDecoration& box)
{
    QVariantList stops;
    for (const GradientStop& stop : box.gradient)
        stops.append(QVariantMap{{u"position"_s, stop.position}, {u"color"_s, stop.colour}});
    return {{u"radius"_s, box.radius},
            {u"stops"_s, stops},
            {u"borderColor"_s, box.borderColour},
            {u"borderWidth"_s, box.borderWidth},
            {u"shadows"_s, shadowList(box.shadows)}};
}

QVariantMap textStyleMap(const ShellTextStyle& style)
{
    return {{u"fontSize"_s, style.fontSize},
            {u"color"_s, style.colour},
            {u"weight"_s, style.weight},
            {u"lineHeight"_s, style.lineHeight},
            {u"letterSpacing"_s, style.letterSpacing}};
}

QVariantMap marginsMap(const QMarginsF& m)
{
    return {{u"left"_s, m.left()}, {u"top"_s, m.top()}, {u"right"_s, m.right()}, {u"bottom"_s, m.bottom()}};
}

// The decoration functions copy the radius unchecked, so it is filtered here. The finiteness test
// is needed for infinity, which would pass the comparison with 0.
double sane(double radius) { return std::isfinite(radius) && radius > 0 ? radius : 0.0; }

} // namespace

// The state is held by reference and read again on each rebuild, so it must outlive the bridge's
// use of it. The first snapshot is stored without a signal.
ShellThemeBridge::ShellThemeBridge(GlobalState& state, QObject* parent) : QObject(parent), state_(state)
{
    data_ = tovraThemeData(shellSchemeOf(frame::themeScheme(state_)));
    textScale_ = frame::themeTextScale(state_);
    frame::addThemeListener(state_, this, [this] { rebuild(); });
}

// The engine calls this factory for the singleton; it cannot construct the type itself, as the
// constructor needs a state.
ShellThemeBridge* ShellThemeBridge::create(QQmlEngine* engine, QJSEngine*)
{
    return providedSingleton<ShellThemeBridge>(engine);
}

void ShellThemeBridge::rebuild()
{
    ShellThemeData next = tovraThemeData(shellSchemeOf(frame::themeScheme(state_)));
    const double scale = frame::themeTextScale(state_);
    // The scale has its own signal, so a change of text size does not re-evaluate the colour
    // bindings. It goes out before data_ is replaced: a handler of textScaleChanged still reads
    // the old colours.
    if (scale != textScale_) {
        textScale_ = scale;
        Q_EMIT textScaleChanged();
    }
    // The derived theme varies only with the brightness, so a build that changes just the
    // application's accent stops here.
    if (next == data_)
        return;
    // Stored before the signal, since bindings read the getters again while it is being emitted.
    data_ = std::move(next);
    Q_EMIT changed();
}

QVariantMap ShellThemeBridge::dialog() const
{
    const DialogThemeData& d = data_.dialog;
    return {{u"background"_s, d.background},
            {u"elevation"_s, d.elevation},
            {u"shadowColor"_s, d.shadowColour},
            {u"surfaceTint"_s, d.surfaceTint},
            {u"radius"_s, d.radius},
            {u"title"_s, textStyleMap(d.title)},
            {u"content"_s, textStyleMap(d.content)},
            {u"actionsPadding"_s, marginsMap(d.actionsPadding)},
            {u"barrierColor"_s, d.barrierColour},
            {u"insetPadding"_s, marginsMap(d.insetPadding)}};
}

// The brand:: prefix is needed in these methods: the member of the same name hides the free
// function.
QVariantList ShellThemeBridge::microShadow() const { return shadowList(brand::microShadow(scheme())); }
QVariantList ShellThemeBridge::softShadow() const { return shadowList(brand::softShadow(scheme())); }
QVariantList ShellThemeBridge::glassShadow() const { return shadowList(brand::glassShadow(scheme())); }
QVariantList ShellThemeBridge::dialogShadow() const { return shadowList(brand::dialogShadow(scheme())); }

QColor ShellThemeBridge::atOpacity(const QColor& colour, double fraction) const
{
    // Without the prefix this would call itself without end, as the member takes the same
    // arguments.
    return brand::atOpacity(colour, fraction);
}

QColor ShellThemeBridge::accountAccentColor(const QColor& colour) const
{
    return brand::accountAccentColor(scheme(), colour);
}

QColor ShellThemeBridge::checkoutIconColor(const QString& icon) const
{
    // The coupon icon gives violet, which becomes 0xA78BFA in the dark look; the period icon's
    // orange has no tint and passes through. QML tracks property reads and not calls, so a binding
    // follows a theme change only if it also reads a notifying property such as dark.
    return brand::roleTextColor(scheme(), brand::checkoutIconColor(icon));
}

QVariantMap ShellThemeBridge::accountInsetDecoration(double radius, const QVariant& tint) const
{
    std::optional<QColor> tintColour;
    // QML's undefined arrives as an invalid variant and null as a null one. A value that does not
    // convert to a valid colour also counts as no tint.
    if (tint.isValid() && !tint.isNull()) {
        const QColor c = tint.value<QColor>();
        if (c.isValid())
            tintColour = c;
    }
    return decorationMap(brand::accountInsetDecoration(scheme(), sane(radius), tintColour));
}

QVariantMap ShellThemeBridge::tovraDialogDecoration(double radius) const
{
    return decorationMap(brand::tovraDialogDecoration(scheme(), sane(radius)));
}

} // namespace tovra::pages::brand
