#pragma once
// A still picture of what lies behind a frosted card: the part of `source`
// under this item, blurred with a Gaussian of `sigma` (edges clamped) and cut
// to a rounded rectangle of `radius`, drawn over the item's size.
//
// Which part that is is read when the grab of the source is ready, from
// where the item lies then (`sourceRect`, in the source's coordinates): a
// card is often put in its place by what holds it only after it was made
// and asked for its picture (a box that aligns it once it has a width), and
// a place read at the asking would show another part of the page.
//
// The picture is taken when asked (`take()`): the scene graph renders the
// source into an image on its own thread, a worker blurs and cuts it, and
// only then is it shown. Nothing of it is a shader of its own: under a
// software OpenGL every new shader is compiled on the render thread while
// the window waits, and a blur's took over a second, so the card and its
// fill show at once and the blurred picture joins them a few frames later.
// `busy` is on from the asking until the new picture is handed to the
// item, `shown` once there is one.
//
// With `followLayer`, the nearest item at or above `source` that draws
// into a layer of its own is watched: `layerDrawn` tells each time that
// layer is drawn anew, that is each time something in it changed, and at no
// other frame (what moves above the layer draws the window, not the layer).
#include <QFutureWatcher>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QSGTextureProvider>
#include <QSharedPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItemGrabResult;

namespace tovra::pages::brand {

// `picture` blurred with a Gaussian of `sigma` pixels (edges clamped; the
// kernel reaches two sigmas, at most 48 pixels) and cut to a rounded
// rectangle of `radius` pixels, antialiased; the result is premultiplied.
QImage blurredBackdrop(const QImage& picture, double sigma, double radius);

class BackdropPicture : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* source READ source WRITE setSource NOTIFY sourceChanged)
    // The part of the source the picture shows.
    Q_PROPERTY(QRectF sourceRect READ sourceRect NOTIFY sourceRectChanged)
    Q_PROPERTY(double sigma READ sigma WRITE setSigma NOTIFY lookChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY lookChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY pictureChanged)
    Q_PROPERTY(bool followLayer READ followLayer WRITE setFollowLayer NOTIFY followLayerChanged)

public:
    explicit BackdropPicture(QQuickItem* parent = nullptr);
    ~BackdropPicture() override;

    QQuickItem* source() const { return source_; }
    void setSource(QQuickItem* source);
    QRectF sourceRect() const { return sourceRect_; }
    double sigma() const { return sigma_; }
    void setSigma(double sigma);
    double radius() const { return radius_; }
    void setRadius(double radius);
    bool busy() const { return busy_; }
    bool shown() const { return !picture_.isNull(); }
    bool followLayer() const { return followLayer_; }
    void setFollowLayer(bool follow);

    // Takes the picture again; asked while one is being made, one more
    // follows it, so the last asking is what is shown. Asked before the
    // window is shown, it is taken on the window's first frame.
    Q_INVOKABLE void take();

Q_SIGNALS:
    void sourceChanged();
    void sourceRectChanged();
    void lookChanged();
    void busyChanged();
    // A new picture is handed to the item (the frame that shows it follows).
    void pictureChanged();
    void followLayerChanged();
    // The followed layer was drawn anew.
    void layerDrawn();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void start();
    void grabbed();
    void blurred();
    void setBusy(bool busy);
    // On the render thread, while the UI thread waits: the layer's texture
    // is reachable only there.
    void followLayerOfSource();

    QPointer<QQuickItem> source_;
    QRectF sourceRect_;
    double sigma_ = 12;
    double radius_ = 0;
    bool busy_ = false;
    // Asked for and not yet begun.
    bool wanted_ = false;
    QMetaObject::Connection frames_;
    QSharedPointer<QQuickItemGrabResult> grab_;
    QFutureWatcher<QImage> blurring_;
    QImage picture_;
    bool pictureChanged_ = false;
    bool followLayer_ = false;
    // Touched on the render thread only.
    QPointer<QSGTextureProvider> followed_;
};

} // namespace tovra::pages::brand
