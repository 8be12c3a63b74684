#pragma once
// The shell theme for QML: the singleton `ShellTheme`. It derives the shell's
// theme from the global state's current theme build (light or dark as the
// application theme has it) and shows its named colours, shadows and
// decorations; every theme build that changes them tells QML through
// `changed`:
//
//   Rectangle { color: ShellTheme.fieldColor; border.color: ShellTheme.lineColor }
//   Rectangle { color: ShellTheme.atOpacity(ShellTheme.lineColor, 0.58) }
//
// Shadows are lists of {color, x, y, blur, spread}; decorations are
// {radius, stops: [{position, color}], borderColor, borderWidth, shadows}.
//
// The owner of the engine makes it over the run's state and hands it to the
// engine (provideSingleton) before any QML uses it; an engine given none
// fails to make the singleton, with a logged error.
#include "pages/tovra/brand/shell_theme.h"

#include <QColor>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tovra {
class GlobalState;
} // namespace tovra

namespace tovra::pages::brand {

class ShellThemeBridge : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ShellTheme)
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    // The text scale the client renders at (the theme build's); the shell's
    // text sizes are multiplied by it (ShellTexts.px).
    Q_PROPERTY(double textScale READ textScale NOTIFY textScaleChanged)
    // fixed role colours
    Q_PROPERTY(QColor brandGreen READ brandGreenColor CONSTANT)
    Q_PROPERTY(QColor actionBlue READ actionBlueColor CONSTANT)
    Q_PROPERTY(QColor dangerRed READ dangerRedColor CONSTANT)
    Q_PROPERTY(QColor warningAmber READ warningAmberColor CONSTANT)
    Q_PROPERTY(QColor successGreen READ successGreenColor CONSTANT)
    // the derived scheme and theme
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerLowest READ surfaceContainerLowest NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerLow READ surfaceContainerLow NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerHighest READ surfaceContainerHighest NOTIFY changed)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY changed)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant NOTIFY changed)
    Q_PROPERTY(QColor outline READ outline NOTIFY changed)
    Q_PROPERTY(QColor outlineVariant READ outlineVariant NOTIFY changed)
    Q_PROPERTY(QColor errorColor READ errorColor NOTIFY changed)
    Q_PROPERTY(QColor scaffoldBackground READ scaffoldBackground NOTIFY changed)
    Q_PROPERTY(QColor dividerColor READ dividerColor NOTIFY changed)
    Q_PROPERTY(QColor bodyColor READ bodyColor NOTIFY changed)
    Q_PROPERTY(QColor displayColor READ displayColor NOTIFY changed)
    Q_PROPERTY(QColor iconButtonForeground READ iconButtonForeground NOTIFY changed)
    Q_PROPERTY(QVariantMap dialog READ dialog NOTIFY changed)
    // named colours
    Q_PROPERTY(QColor pageColor READ pageColor NOTIFY changed)
    Q_PROPERTY(QColor panelColor READ panelColor NOTIFY changed)
    Q_PROPERTY(QColor fieldColor READ fieldColor NOTIFY changed)
    Q_PROPERTY(QColor glassFillColor READ glassFillColor NOTIFY changed)
    Q_PROPERTY(QColor sidebarColor READ sidebarColor NOTIFY changed)
    Q_PROPERTY(QColor lineColor READ lineColor NOTIFY changed)
    Q_PROPERTY(QColor brandTextColor READ brandTextColor NOTIFY changed)
    Q_PROPERTY(QColor innerGlassColor READ innerGlassColor NOTIFY changed)
    Q_PROPERTY(QColor accountSubtleFill READ accountSubtleFill NOTIFY changed)
    Q_PROPERTY(QColor accountValueColor READ accountValueColor NOTIFY changed)
    Q_PROPERTY(QColor dialogGlassBaseColor READ dialogGlassBaseColor NOTIFY changed)
    Q_PROPERTY(QColor inkFillColor READ inkFillColor NOTIFY changed)
    Q_PROPERTY(QColor onInkColor READ onInkColor NOTIFY changed)
    Q_PROPERTY(QColor actionTextColor READ actionTextColor NOTIFY changed)
    Q_PROPERTY(QColor cautionTextColor READ cautionTextColor NOTIFY changed)
    Q_PROPERTY(QColor violetTextColor READ violetTextColor NOTIFY changed)
    Q_PROPERTY(QColor onBrandColor READ onBrandColor NOTIFY changed)
    // shadow recipes
    Q_PROPERTY(QVariantList microShadow READ microShadow NOTIFY changed)
    Q_PROPERTY(QVariantList softShadow READ softShadow NOTIFY changed)
    Q_PROPERTY(QVariantList glassShadow READ glassShadow NOTIFY changed)
    Q_PROPERTY(QVariantList dialogShadow READ dialogShadow NOTIFY changed)

public:
    explicit ShellThemeBridge(GlobalState& state, QObject* parent = nullptr);

    static ShellThemeBridge* create(QQmlEngine* engine, QJSEngine*);

    const ShellThemeData& data() const { return data_; }
    const ShellScheme& scheme() const { return data_.scheme; }

    bool dark() const { return data_.scheme.dark; }
    double textScale() const { return textScale_; }
    static QColor brandGreenColor() { return QColor::fromRgba(brandGreen); }
    static QColor actionBlueColor() { return QColor::fromRgba(actionBlue); }
    static QColor dangerRedColor() { return QColor::fromRgba(dangerRed); }
    static QColor warningAmberColor() { return QColor::fromRgba(warningAmber); }
    static QColor successGreenColor() { return QColor::fromRgba(successGreen); }

    QColor primary() const { return scheme().primary; }
    QColor secondary() const { return scheme().secondary; }
    QColor surface() const { return scheme().surface; }
    QColor surfaceContainerLowest() const { return scheme().lowestOrSurface(); }
    QColor surfaceContainerLow() const { return scheme().lowOrSurface(); }
    QColor surfaceContainerHighest() const { return scheme().highestOrSurface(); }
    QColor onSurface() const { return scheme().onSurface; }
    QColor onSurfaceVariant() const { return scheme().onSurfaceVariant; }
    QColor outline() const { return scheme().outline; }
    QColor outlineVariant() const { return scheme().outlineVariant; }
    QColor errorColor() const { return scheme().error; }
    QColor scaffoldBackground() const { return data_.scaffoldBackground; }
    QColor dividerColor() const { return data_.dividerColour; }
    QColor bodyColor() const { return data_.bodyColour; }
    QColor displayColor() const { return data_.displayColour; }
    QColor iconButtonForeground() const { return data_.iconButtonForeground; }
    QVariantMap dialog() const;

    QColor pageColor() const { return brand::pageColor(scheme()); }
    QColor panelColor() const { return brand::panelColor(scheme()); }
    QColor fieldColor() const { return brand::fieldColor(scheme()); }
    QColor glassFillColor() const { return brand::glassFillColor(scheme()); }
    QColor sidebarColor() const { return brand::sidebarColor(scheme()); }
    QColor lineColor() const { return brand::lineColor(scheme()); }
    QColor brandTextColor() const { return brand::brandTextColor(scheme()); }
    QColor innerGlassColor() const { return brand::innerGlassColor(scheme()); }
    QColor accountSubtleFill() const { return brand::accountSubtleFill(scheme()); }
    QColor accountValueColor() const { return brand::accountValueColor(scheme()); }
    QColor dialogGlassBaseColor() const { return brand::dialogGlassBaseColor(dark()); }
    QColor inkFillColor() const { return brand::inkFillColor(scheme()); }
    QColor onInkColor() const { return brand::onInkColor(scheme()); }
    QColor actionTextColor() const { return brand::actionTextColor(scheme()); }
    QColor cautionTextColor() const { return brand::cautionTextColor(scheme()); }
    QColor violetTextColor() const { return brand::violetTextColor(scheme()); }
    QColor onBrandColor() const { return brand::onBrandColor(scheme()); }

    QVariantList microShadow() const;
    QVariantList softShadow() const;
    QVariantList dialogShadow() const;
    QVariantList glassShadow() const;

    // The colour with its opacity replaced by `fraction` (not finite: opaque).
    Q_INVOKABLE QColor atOpacity(const QColor& colour, double fraction) const;
    Q_INVOKABLE QColor accountAccentColor(const QColor& colour) const;
    Q_INVOKABLE QColor checkoutIconColor(const QString& icon) const;
    // `tint` is a colour or undefined/null for none; a radius that is not
    // finite or below 0 counts as 0.
    Q_INVOKABLE QVariantMap accountInsetDecoration(double radius, const QVariant& tint = {}) const;
    Q_INVOKABLE QVariantMap tovraDialogDecoration(double radius) const;

Q_SIGNALS:
    void changed();
    void textScaleChanged();

private:
    void rebuild();

    GlobalState& state_;
    ShellThemeData data_;
    double textScale_ = 1.0;
};

} // namespace tovra::pages::brand
