#pragma once
// The live picture of a texture provider (a ShaderEffectSource that hides
// the item it shows and does not mirror its texture) drawn over this item's
// size with its two bottom corners
// cut round to `radius`: what a card's rounded bottom shows of content that
// reaches into its corners, an embedded web page among it, which a clip
// cannot round.
//
// The picture is drawn as slices of itself, one above the rounding and one
// per row of device pixels through it, each a plain textured rectangle:
// every renderer draws them, the software one included, and a renderer with
// shaders draws them with the routine of any picture, merged into one draw,
// where a mask would be a shader of its own (compiled on the render thread
// while the window waits) and a stencil a variant of every routine drawn
// through it. The rows' edges are whole pixels: a card draws its antialiased
// outline over them.
#include <QPointer>
#include <QQuickItem>
#include <QSGTextureProvider>
#include <QtQml/qqmlregistration.h>

namespace tovra::pages::brand {

// How far in from each side the row of device pixels `row` (0 the first row
// of the rounding, counted down) of a rounding of `radius` device pixels
// begins: the circle's reach at the row's middle, rounded to a whole pixel.
int roundedRowInset(int row, double radius);

class RoundedBottomPicture : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit RoundedBottomPicture(QQuickItem* parent = nullptr);

    QQuickItem* source() const { return source_; }
    void setSource(QQuickItem* source);
    double radius() const { return radius_; }
    void setRadius(double radius);

Q_SIGNALS:
    void sourceChanged();
    void radiusChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    QPointer<QQuickItem> source_;
    double radius_ = 0;
    // Touched on the render thread only.
    QPointer<QSGTextureProvider> provider_;
};

} // namespace tovra::pages::brand
