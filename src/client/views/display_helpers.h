#pragma once
// The display helpers for QML: the singleton `Display`. It shows the measure
// and the derived theme colours of the global state's current theme build
// (each build starts with empty caches; a build tells QML through
// themeChanged) and offers the colour variants, the sizes that follow the
// text scale, the layout constants and how a page is pushed:
//
//   Rectangle { color: Display.opacity(palette.text, 38); height: Display.ap(40) }
//   StackView { pushEnter: Display.pushTransition(width).kind === "fade" ? fadeIn : slideIn }
//
// What QML hands in is checked: a number that is not finite counts as 0, an
// opacity level outside the client's table leaves the colour unchanged.
#include "display/display_kit.h"
#include "views/qml_singleton.h"

#include <QColor>
#include <QObject>
#include <QSizeF>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace tovra {

class GlobalState;

class DisplayHelpers : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Display)
    QML_SINGLETON
    Q_PROPERTY(double textScaleFactor READ textScaleFactor NOTIFY themeChanged)
    Q_PROPERTY(double defaultTextScaleFactor READ defaultTextScaleFactor CONSTANT)
    Q_PROPERTY(double headerHeight READ headerHeight CONSTANT)
    Q_PROPERTY(double blurSigma READ blurSigma CONSTANT)
    Q_PROPERTY(bool dark READ dark NOTIFY themeChanged)
    Q_PROPERTY(double baseInfoEdgeInsets READ baseInfoEdgeInsets NOTIFY themeChanged)
    Q_PROPERTY(QColor darken3PrimaryContainer READ darken3PrimaryContainer NOTIFY themeChanged)
    Q_PROPERTY(QColor darken2SecondaryContainer READ darken2SecondaryContainer NOTIFY themeChanged)
    Q_PROPERTY(double bodyMediumHeight READ bodyMediumHeight NOTIFY themeChanged)
    Q_PROPERTY(double titleMediumHeight READ titleMediumHeight NOTIFY themeChanged)

public:
    // Shows `state`'s theme builds; messages go out through `state`.
    explicit DisplayHelpers(GlobalState& state, QObject* parent = nullptr);

    static DisplayHelpers* create(QQmlEngine* engine, QJSEngine*) { return providedSingleton<DisplayHelpers>(engine); }

    // A theme build of the global state: a new measure and new theme
    // colours, caches empty.
    void setTheme(DisplayScheme scheme, double textScale);
    Measure& measure() const;
    CommonTheme& theme() const;

    double textScaleFactor() const { return theme().textScale(); }
    static double defaultTextScaleFactor() { return tovra::defaultTextScaleFactor(); }
    static double headerHeight() { return kHeaderHeight; }
    static double blurSigma() { return kCommonBlurSigma; }
    bool dark() const { return theme().scheme().dark; }
    double baseInfoEdgeInsets() const { return tovra::baseInfoEdgeInsets(textScaleFactor()); }
    QColor darken3PrimaryContainer() { return theme().darken3PrimaryContainer(); }
    QColor darken2SecondaryContainer() { return theme().darken2SecondaryContainer(); }
    double bodyMediumHeight() { return measure().bodyMediumHeight(); }
    double titleMediumHeight() { return measure().titleMediumHeight(); }

    // The colour at the client's alpha for 0, 10, 38, 50, 60 or 80 per cent.
    Q_INVOKABLE QColor opacity(const QColor& colour, int percent) const;
    Q_INVOKABLE QColor darken(const QColor& colour) const;
    // Toward black by amount (0 to 1), toward white in a dark theme.
    Q_INVOKABLE QColor blendDarken(const QColor& colour, double amount) const;
    Q_INVOKABLE double ap(double n) const;
    Q_INVOKABLE double mAp(double n) const;
    Q_INVOKABLE double widgetHeight(double rows) const;
    // {"kind": "fade" or "sharedAxis", "duration": milliseconds} for a view
    // of that width.
    Q_INVOKABLE QVariantMap pushTransition(double viewWidth) const;
    Q_INVOKABLE bool scrollBar(bool vertical) const;
    // The size of the text as shown at most maxLines lines (0: all) and
    // maxWidth wide (below 0: no limit), cut with the ellipsis "...".
    Q_INVOKABLE QSizeF textSize(const QString& text, double fontSize, int weight = 400, int maxLines = 0,
                                double maxWidth = -1);
    Q_INVOKABLE bool textOverflows(const QString& text, double fontSize, int weight, int maxLines, double maxWidth);
    // A transient message; blank texts and core-link noise show nothing.
    Q_INVOKABLE void showNotifier(const QString& text) const;

Q_SIGNALS:
    void themeChanged();

private:
    GlobalState& state_;
};

} // namespace tovra
