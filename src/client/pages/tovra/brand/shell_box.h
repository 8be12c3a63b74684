#pragma once
// A rounded box drawn as the shell's theme describes boxes: a fill (one
// colour, or a gradient from the top-left to the bottom-right corner), a
// border drawn inside the edge and any number of soft shadows. It draws with
// a painter into an image, so it looks the same under every scene-graph back
// end, the software one included; boxes of one look and size share that
// image, so a card shown again, or many of one kind, paint only once.
//
// The shadows fall outside the box: the item is as large as the box plus
// `margin` on every side (the most any shadow reaches), so it is placed
// with negative margins around the box it decorates:
//
//   ShellBox { anchors.fill: card; anchors.margins: -margin; radius: 26
//              shadows: ShellTheme.glassShadow; borderColor: ShellTheme.lineColor }
//
// Shadows are lists of {color, x, y, blur, spread} and stops lists of
// {position, color}, as ShellTheme gives them. Malformed entries are skipped.
#include <QColor>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tovra::pages::brand {

class ShellBox : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY appearanceChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY appearanceChanged)
    Q_PROPERTY(QVariantList stops READ stops WRITE setStops NOTIFY appearanceChanged)
    // A second gradient laid over the fill, from corner to corner: a sheen
    // over a tint is one picture rather than two boxes of the same shape.
    Q_PROPERTY(QVariantList sheenStops READ sheenStops WRITE setSheenStops NOTIFY appearanceChanged)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY appearanceChanged)
    Q_PROPERTY(double borderWidth READ borderWidth WRITE setBorderWidth NOTIFY appearanceChanged)
    // The stops run from the centre outwards, over a circle of half the
    // box's shorter side, in place of from corner to corner.
    Q_PROPERTY(bool radial READ radial WRITE setRadial NOTIFY appearanceChanged)
    Q_PROPERTY(QVariantList shadows READ shadows WRITE setShadows NOTIFY appearanceChanged)
    Q_PROPERTY(double margin READ margin NOTIFY appearanceChanged)
    // The part of the item anything is drawn in: the box and as far as each
    // shadow reaches, which on some sides is less than the margin (a shadow
    // moved down reaches less far up, one shrunk by its spread less far
    // out). Whoever keeps the box as a picture needs no more than this.
    Q_PROPERTY(QRectF paintedRect READ paintedRect NOTIFY paintedRectChanged)

public:
    // Blur, spread and offsets beyond this are taken as this.
    static constexpr double maxShadowReach = 96;
    // The most the pictures kept for boxes shown again hold: of blurred
    // shadows, and of whole boxes.
    static constexpr qsizetype keptShadowBytes = 4 * 1024 * 1024;
    static constexpr qsizetype keptBoxBytes = 8 * 1024 * 1024;
    // What they hold now.
    static qsizetype keptImageBytes();
    // How many shadow pictures have been blurred in this process: the blur
    // is the costliest part of a box, done once per look and shared.
    static qint64 shadowBlurs();

    struct Shadow {
        QColor colour;
        QPointF offset;
        double blur = 0;
        double spread = 0;
    };
    // The shadows as given, malformed entries left out.
    QList<Shadow> parsedShadows() const;
    // The shadows of a box of `radius` at `box` in a picture of `size`,
    // blurred at that size (what the box shows, which is made from a shared
    // smaller picture, is the same).
    static QImage blurredShadows(QSize size, const QRectF& box, double radius, const QList<Shadow>& shadows);

    explicit ShellBox(QQuickItem* parent = nullptr);

    double radius() const { return radius_; }
    void setRadius(double radius);
    QColor color() const { return color_; }
    void setColor(const QColor& colour);
    QVariantList stops() const { return stops_; }
    void setStops(const QVariantList& stops);
    QVariantList sheenStops() const { return sheenStops_; }
    void setSheenStops(const QVariantList& stops);
    QColor borderColor() const { return borderColor_; }
    void setBorderColor(const QColor& colour);
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width);
    bool radial() const { return radial_; }
    void setRadial(bool radial);
    QVariantList shadows() const { return shadows_; }
    void setShadows(const QVariantList& shadows);
    double margin() const { return margin_; }
    QRectF paintedRect() const;

    // Draws the box at the item's size.
    void paint(QPainter* painter) const;

Q_SIGNALS:
    void appearanceChanged();
    void paintedRectChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void changed();
    static QList<QPair<double, QColor>> parsedStops(const QVariantList& stops);
    // The shadows of a box of this size, as one image (cached by look).
    QImage shadowsImage(QSize size, const QRectF& box, const QList<Shadow>& shadows) const;
    // The columns and rows of that image that are the same as the one at
    // `start`: `extra` of them after it.
    struct FlatBand {
        QPoint start;
        QPoint extra;
    };
    FlatBand flatBand(QSize size, const QRectF& box, const QList<Shadow>& shadows) const;
    // What tells two looks apart, at a size in device pixels.
    QByteArray lookKey(QSize pixels, double ratio) const;
    // Draws the box, with or without its shadows.
    void paintBox(QPainter* painter, bool withShadows) const;
    // The whole box at a size in device pixels (cached by look).
    QImage image(QSize pixels, double ratio, const QByteArray& key) const;

    double radius_ = 0;
    QColor color_ = Qt::transparent;
    QVariantList stops_;
    QVariantList sheenStops_;
    QColor borderColor_ = Qt::transparent;
    double borderWidth_ = 0;
    bool radial_ = false;
    QVariantList shadows_;
    double margin_ = 0;
    // The look of the texture the node shows (render thread, during sync).
    QByteArray shownKey_;
};

} // namespace tovra::pages::brand
