// How well the texts of a Qt Quick scene read: WCAG's contrast of each
// shown text's colour against what is drawn under it, worked out from the
// items rather than from pixels. What is under a text is the stack of filled
// rectangles (a control's background among them) that cover the middle of
// its glyphs, found by walking up its parents and through the siblings
// painted before each, down to the first opaque fill; their colours and
// opacities are blended bottom up over the window's colour.
#pragma once

#include <QColor>
#include <QFont>
#include <QJSValue>
#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QVariantList>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace tovra::test {

// WCAG's relative luminance and contrast ratio of two opaque colours.
inline double luminance(const QColor& c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
inline double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// `top` at `alpha` over the opaque `under`.
inline QColor over(const QColor& top, double alpha, const QColor& under)
{
    return QColor::fromRgbF(float(top.redF() * alpha + under.redF() * (1 - alpha)),
                            float(top.greenF() * alpha + under.greenF() * (1 - alpha)),
                            float(top.blueF() * alpha + under.blueF() * (1 - alpha)));
}

// WCAG's floors: 4.5:1 for body text, 3:1 for large or bold text and icons.
inline constexpr double bodyTextContrast = 4.5;
inline constexpr double largeTextContrast = 3.0;

struct TextReading {
    QQuickItem* item = nullptr;
    QString text;
    QColor ink;        // the text's colour as drawn (its opacity applied)
    QColor background; // what is under it
    double ratio = 0;
    double required = 0;
};

inline bool isTextItem(const QQuickItem* item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextEdit") || item->inherits("QQuickTextInput");
}

// The product of the item's opacity and its ancestors'.
inline double effectiveOpacity(const QQuickItem* item)
{
    double opacity = 1;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

// The colour a rectangle fills with (a gradient: the mean of its stops), or
// none for an item that fills nothing.
inline std::optional<QColor> meanOfStops(const QVariantList& stops)
{
    double r = 0, g = 0, b = 0, a = 0;
    for (const QVariant& stop : stops) {
        const QColor c = stop.toMap().value(QStringLiteral("color")).value<QColor>();
        r += c.redF() * c.alphaF();
        g += c.greenF() * c.alphaF();
        b += c.blueF() * c.alphaF();
        a += c.alphaF();
    }
    if (stops.isEmpty() || a <= 0)
        return std::nullopt;
    return QColor::fromRgbF(float(r / a), float(g / a), float(b / a), float(a / stops.size()));
}

inline std::optional<QColor> fillOf(const QQuickItem* item)
{
    // The shell's box: a linear gradient of stops (a radial one is a glow).
    if (item->metaObject()->indexOfProperty("stops") >= 0 && item->metaObject()->indexOfProperty("radial") >= 0)
        return item->property("radial").toBool() ? std::nullopt : meanOfStops(item->property("stops").toList());
    if (!item->inherits("QQuickRectangle"))
        return std::nullopt;
    if (QObject* gradient = item->property("gradient").value<QJSValue>().toQObject()) {
        const QQmlListReference list(gradient, "stops");
        double r = 0, g = 0, b = 0, a = 0;
        int n = 0;
        for (qsizetype i = 0; i < list.count(); ++i) {
            const QColor c = list.at(i)->property("color").value<QColor>();
            r += c.redF() * c.alphaF();
            g += c.greenF() * c.alphaF();
            b += c.blueF() * c.alphaF();
            a += c.alphaF();
            ++n;
        }
        if (n > 0 && a > 0)
            return QColor::fromRgbF(float(r / a), float(g / a), float(b / a), float(a / n));
    }
    const QColor colour = item->property("color").value<QColor>();
    if (!colour.isValid() || colour.alpha() == 0)
        return std::nullopt;
    return colour;
}

namespace contrast_detail {

struct Layer {
    QColor colour;
    double alpha;
};

// The children in the order they are painted: by z, then as listed.
inline QList<QQuickItem*> paintOrder(const QQuickItem* parent)
{
    QList<QQuickItem*> kids = parent->childItems();
    std::stable_sort(kids.begin(), kids.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    return kids;
}

inline bool covers(const QQuickItem* item, QPointF scenePoint)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).contains(scenePoint);
}

// The fills of `item` and what it holds that lie at the point, topmost
// first, until an opaque one.
inline bool collectUnder(const QQuickItem* item, QPointF at, QList<Layer>& layers);

// A blur of a backdrop item shows that item's fills at the point, opaque.
inline bool backdropUnder(const QQuickItem* item, QPointF at, QList<Layer>& layers)
{
    auto* source = item->property("source").value<QQuickItem*>();
    if (!QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String("ShellBackdropBlur"))
        || !source || !covers(item, at))
        return false;
    QList<Layer> under;
    collectUnder(source, at, under);
    QColor colour = item->window() ? item->window()->color() : QColor(Qt::white);
    colour.setAlpha(255);
    for (auto it = under.crbegin(); it != under.crend(); ++it)
        colour = over(it->colour, std::min(1.0, it->alpha), colour);
    layers.append({colour, 1.0});
    return true;
}

inline bool collectUnder(const QQuickItem* item, QPointF at, QList<Layer>& layers)
{
    if (!item->isVisible() || item->opacity() <= 0)
        return false;
    if (backdropUnder(item, at, layers))
        return true;
    const QList<QQuickItem*> kids = paintOrder(item);
    for (auto it = kids.crbegin(); it != kids.crend(); ++it)
        if ((*it)->z() >= 0 && collectUnder(*it, at, layers))
            return true;
    if (const auto fill = fillOf(item); fill && covers(item, at)) {
        layers.append({*fill, fill->alphaF() * effectiveOpacity(item)});
        if (layers.last().alpha >= 0.999)
            return true;
    }
    for (auto it = kids.crbegin(); it != kids.crend(); ++it)
        if ((*it)->z() < 0 && collectUnder(*it, at, layers))
            return true;
    return false;
}

} // namespace contrast_detail

// What is drawn under the point of the text item: the fills below it in the
// scene, blended over the window's colour.
inline QColor backgroundUnder(const QQuickItem* text, QPointF scenePoint)
{
    using namespace contrast_detail;
    QList<Layer> layers;
    bool opaque = false;
    for (const QQuickItem *child = text, *parent = text->parentItem(); parent && !opaque;
         child = parent, parent = parent->parentItem()) {
        const QList<QQuickItem*> kids = paintOrder(parent);
        const qsizetype at = kids.indexOf(const_cast<QQuickItem*>(child));
        // The siblings painted before it; those of negative z lie under the parent's own fill.
        for (qsizetype i = at - 1; i >= 0 && !opaque; --i)
            if (kids[i]->z() >= 0)
                opaque = collectUnder(kids[i], scenePoint, layers);
        if (!opaque && child->z() >= 0)
            if (const auto fill = fillOf(parent); fill && covers(parent, scenePoint)) {
                layers.append({*fill, fill->alphaF() * effectiveOpacity(parent)});
                opaque = layers.last().alpha >= 0.999;
            }
        for (qsizetype i = at - 1; i >= 0 && !opaque; --i)
            if (kids[i]->z() < 0)
                opaque = collectUnder(kids[i], scenePoint, layers);
    }
    QColor colour = text->window() ? text->window()->color() : QColor(Qt::white);
    colour.setAlpha(255);
    for (auto it = layers.crbegin(); it != layers.crend(); ++it)
        colour = over(it->colour, std::min(1.0, it->alpha), colour);
    return colour;
}

// The area a text's glyphs take within its item.
inline QRectF paintedArea(const QQuickItem* item)
{
    const double width = std::min(item->width(), item->property("contentWidth").toDouble());
    const double height = std::min(item->height(), item->property("contentHeight").toDouble());
    const int h = item->property("horizontalAlignment").toInt();
    const int v = item->property("verticalAlignment").toInt();
    const double x = h & Qt::AlignRight ? item->width() - width : h & Qt::AlignHCenter ? (item->width() - width) / 2 : 0;
    const double y = v & Qt::AlignBottom ? item->height() - height : v & Qt::AlignVCenter ? (item->height() - height) / 2 : 0;
    return QRectF(x, y, width, height);
}

// The floor a text must meet: 3:1 for an icon glyph or a large text, else
// 4.5:1. Large is WCAG's: 24 pixels (18 points) and above, or bold (600 and
// above) from 14 points, about 18.7 pixels; a small bold text is body text.
inline double requiredContrast(const QQuickItem* item)
{
    const QFont font = item->property("font").value<QFont>();
    const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 4 / 3;
    const bool large = pixels >= 24 || (font.weight() >= QFont::DemiBold && pixels * 3 / 4 >= 14);
    if (font.family().startsWith(QStringLiteral("Material Icons")) || large)
        return largeTextContrast;
    return bodyTextContrast;
}

// Every text under `root` a user sees: visible, enabled (a control that
// cannot be used is exempt), not faded out, not empty, with some of its
// glyphs inside the window and its clipping parents.
inline QList<TextReading> readTexts(QQuickItem* root)
{
    QList<TextReading> out;
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible() || item->opacity() <= 0)
            return;
        if (isTextItem(item) && item->isEnabled()) {
            const QString text = item->property("text").toString().trimmed();
            const double opacity = effectiveOpacity(item);
            QRectF area = item->mapRectToScene(paintedArea(item));
            for (QQuickItem* up = item->parentItem(); up; up = up->parentItem())
                if (up->clip())
                    area &= up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
            if (item->window())
                area &= QRectF(QPointF(0, 0), item->window()->size());
            if (!text.isEmpty() && opacity >= 0.05 && area.width() >= 2 && area.height() >= 2) {
                TextReading r;
                r.item = item;
                r.text = text.left(32);
                r.background = backgroundUnder(item, area.center());
                const QColor colour = item->property("color").value<QColor>();
                r.ink = over(colour, colour.alphaF() * opacity, r.background);
                r.ratio = contrast(r.ink, r.background);
                r.required = requiredContrast(item);
                out.append(r);
            }
        }
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(root);
    return out;
}

} // namespace tovra::test
