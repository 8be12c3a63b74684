#pragma once
// What the controls of the kit share, as the QML singleton `Kit`: the view
// mode, the navigator and the sheet a view sits in, popping the presentation
// a view is shown in, the switch for blurred barriers, and the small
// computations of the cards, the loading star and the themed illustration.
//
//   Kit.sheetTypeOf(item) === Enums.SheetType.page
//   Kit.safeNestedPop(item, result)
//
// Items that QML hands in may be null; the answers are then "page", "no
// navigator" and "nothing popped".
#include "views/qml_enums.h"

#include <QColor>
#include <QJSValue>
#include <QQmlComponent>
#include <QObject>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace tovra {

// The colour as the illustration's texts write it: the six lower-case hex
// digits of red, green and blue (alpha is not written).
QString colorToHex(const QColor& colour);

// The illustration's colours in the theme: every exact occurrence of
// #E8DEF8, #6750A4, #FDF7FF and #C4C7C5 replaced by "#" and the colour's hex.
struct IllustrationColours {
    QColor secondaryContainer;
    QColor primary;
    QColor surface;
    QColor outlineVariant;
};
QString themedSvg(QString svg, const IllustrationColours& colours);

// The side of the loading star: the smaller finite limit, the one finite
// limit, or 32 when neither is (a negative or NaN limit counts as none).
double loadingStarSide(double maxWidth, double maxHeight);

class KitScope : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Kit)
    QML_SINGLETON
    // Blurred barriers behind sheets; off draws them dimmed only. Off by
    // default where the scene graph has no shader effects (the software
    // renderer).
    Q_PROPERTY(bool blurEnabled READ blurEnabled WRITE setBlurEnabled NOTIFY blurEnabledChanged)

public:
    explicit KitScope(QObject* parent = nullptr);

    bool blurEnabled() const { return blurEnabled_; }
    void setBlurEnabled(bool on);

    // The mobile-view flag of the running state (view width at most 600);
    // false before there is a state container.
    Q_INVOKABLE bool isMobileView() const;
    // The nearest navigator above the item, or the outermost with `root`.
    Q_INVOKABLE QQuickItem* navigatorOf(QQuickItem* item, bool root = false) const;
    Q_INVOKABLE tovra::qmlenums::SheetType sheetTypeOf(QQuickItem* item) const;
    // Pops the nearest navigator above the item (the sheet the item is shown
    // in, or its page) with the result; false when there is no navigator.
    Q_INVOKABLE bool safeNestedPop(QQuickItem* item, const QVariant& result = {}) const;
    // How content is presented, on the nearest navigator above `context`.
    // `onResult` is called once the content is gone, with the value it was
    // closed with (undefined when dismissed). Each gives the route or page
    // shown, or null when there is no navigator above.
    //
    // A modal sheet from the right edge; options {maximumWidth (360), blur}.
    Q_INVOKABLE QQuickItem* showModalSideSheet(QQuickItem* context, QQmlComponent* content, const QVariantMap& options,
                                               const QJSValue& onResult) const;
    // The mobile view: the standard bottom sheet; otherwise a side sheet at
    // most 360 wide over a blurred barrier. The view mode is read once, here.
    Q_INVOKABLE QQuickItem* showSheet(QQuickItem* context, QQmlComponent* content, const QJSValue& onResult) const;
    // A page in the mobile view or with {forcePage: true}; otherwise a side
    // sheet at most 360 wide, blurred behind only with {blur: true}.
    Q_INVOKABLE QQuickItem* showExtend(QQuickItem* context, QQmlComponent* content, const QVariantMap& props,
                                       const QJSValue& onResult) const;

    // The first back guard inside the item (depth first), or null.
    Q_INVOKABLE QQuickItem* popGuardIn(QQuickItem* item) const;

    // The easings of the sheets: standard-decelerate (cubic-bezier 0, 0, 0,
    // 1) for the side sheet's slide, ease (0.25, 0.1, 0.25, 1) for the
    // barrier's colour; t is kept within 0 to 1.
    Q_INVOKABLE double standardDecelerate(double t) const;
    Q_INVOKABLE double ease(double t) const;

    Q_INVOKABLE QString colorToHex(const QColor& colour) const { return tovra::colorToHex(colour); }
    Q_INVOKABLE double loadingStarSide(double maxWidth, double maxHeight) const
    {
        return tovra::loadingStarSide(maxWidth, maxHeight);
    }

Q_SIGNALS:
    void blurEnabledChanged();

private:
    bool blurEnabled_;
};

} // namespace tovra
