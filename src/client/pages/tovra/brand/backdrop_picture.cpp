/*
 * Grabs the part of a source item that lies under this item, blurs it, rounds its corners and
 * draws it as this item's content. A round runs from take() through start(), grabbed() and
 * blurred() to updatePaintNode(): the grab is asynchronous, the blur runs on a worker thread, and
 * the texture is made during the scene graph's sync. One round runs at a time; wanted_ remembers a
 * request made meanwhile or before the item could be grabbed. The picture shown stays until a new
 * one is ready.
 */
#include "pages/tovra/brand/backdrop_picture.h"

#include <QPainter>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tovra::pages::brand {

namespace {

// The most the kernel reaches on either side, in pixels: a bound on the
// work per pixel whatever sigma a caller hands.
constexpr int maxReach = 48;
// Pictures larger than this on a side are not made (a card is far smaller).
constexpr int maxSide = 8192;

// One pass of the Gaussian along rows (horizontal) or columns, through a
// line of floats; the result is stored in 8 bits again between the passes.
void blurPass(QImage& image, const std::vector<float>& weights, bool horizontal)
{
    const int reach = static_cast<int>(weights.size() / 2);
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    const qsizetype stride = image.bytesPerLine();
    // bits() detaches the image from shared data, so the caller's picture stays unchanged even if
    // the conversion had nothing to convert.
    uchar* bits = image.bits();
    // Holds a copy of the line, because the results overwrite the pixels that later sums still
    // need.
    std::vector<float> line(static_cast<size_t>(length) * 4);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> uchar* {
            return horizontal ? bits + l * stride + qsizetype(i) * 4 : bits + qsizetype(i) * stride + qsizetype(l) * 4;
        };
        for (int i = 0; i < length; ++i)
            for (int c = 0; c < 4; ++c)
                line[size_t(i) * 4 + size_t(c)] = at(i)[c];
        for (int i = 0; i < length; ++i) {
            float sum[4] = {0, 0, 0, 0};
            for (int k = -reach; k <= reach; ++k) {
                // Past either end the edge pixel is repeated: with reach 4, pixel 1 reads
                // positions -3 to 5, and -3 to -1 all become 0. The weights therefore still sum to
                // 1 and the borders do not darken.
                const size_t from = size_t(std::clamp(i + k, 0, length - 1)) * 4;
                const float weight = weights[size_t(k + reach)];
                for (int c = 0; c < 4; ++c)
                    sum[c] += line[from + size_t(c)] * weight;
            }
            uchar* out = at(i);
            for (int c = 0; c < 4; ++c)
                out[c] = static_cast<uchar>(std::clamp(sum[c] + 0.5f, 0.0f, 255.0f));
        }
    }
}

} // namespace

QImage blurredBackdrop(const QImage& picture, double sigma, double radius)
{
    if (picture.isNull() || picture.width() > maxSide || picture.height() > maxSide)
        return {};
    // blurPass() relies on four bytes per pixel. Premultiplied colour also keeps transparent
    // pixels from tinting their neighbours when the bytes are averaged.
    QImage image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (std::isfinite(sigma) && sigma > 0) {
        // Sigma 2 gives reach 4 and 9 weights; sigma 30 would give 60 but is capped at 48, so 97
        // weights.
        const int reach = static_cast<int>(std::min<double>(maxReach, std::ceil(2 * sigma)));
        std::vector<float> weights(size_t(2 * reach + 1));
        double total = 0;
        for (int k = -reach; k <= reach; ++k)
            total += weights[size_t(k + reach)] = static_cast<float>(std::exp(-double(k * k) / (2 * sigma * sigma)));
        // Cutting the curve off loses part of its sum; dividing by the total keeps the brightness.
        for (float& weight : weights)
            weight = static_cast<float>(weight / total);
        // A Gaussian splits into a row and a column pass: at reach 48 that is 2 x 97 samples per
        // pixel instead of 97 x 97.
        blurPass(image, weights, true);
        blurPass(image, weights, false);
    }
    if (std::isfinite(radius) && radius > 0) {
        // At most half the shorter side: a 100 x 40 picture with radius 30 gets 20.
        const double r = std::min(radius, std::min(image.width(), image.height()) / 2.0);
        QImage mask(image.size(), QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        {
            QPainter painter(&mask);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawRoundedRect(QRectF(QPointF(0, 0), image.size()), r, r);
        }
        QPainter painter(&image);
        // Keeps the picture only as far as the mask is opaque, so the corners turn transparent
        // with smooth edges.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.drawImage(0, 0, mask);
    }
    return image;
}

BackdropPicture::BackdropPicture(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    connect(&blurring_, &QFutureWatcher<QImage>::finished, this, &BackdropPicture::blurred);
}

BackdropPicture::~BackdropPicture()
{
    // The scene graph may still be rendering into the grab: it is let go
    // once it is ready, not here.
    if (grab_) {
        QQuickItemGrabResult* grab = grab_.data();
        // The handler holds a reference that keeps the grab alive until it is ready. That
        // reference then moves to a zero timer, so the grab is not deleted while it is still
        // emitting its signal.
        connect(grab, &QQuickItemGrabResult::ready, grab, [held = grab_]() mutable {
            QTimer::singleShot(0, QCoreApplication::instance(), [last = std::move(held)] {});
        });
    }
}

void BackdropPicture::setSource(QQuickItem* source)
{
    if (source == source_)
        return;
    source_ = source;
    if (followLayer_)
        update();
    Q_EMIT sourceChanged();
}

void BackdropPicture::setSigma(double sigma)
{
    if (sigma == sigma_)
        return;
    sigma_ = sigma;
    Q_EMIT lookChanged();
}

void BackdropPicture::setRadius(double radius)
{
    if (radius == radius_)
        return;
    radius_ = radius;
    Q_EMIT lookChanged();
}

void BackdropPicture::setFollowLayer(bool follow)
{
    if (follow == followLayer_)
        return;
    followLayer_ = follow;
    update(); // the next sync hooks the layer, or lets it go
    Q_EMIT followLayerChanged();
}

void BackdropPicture::followLayerOfSource()
{
    // The source itself or its nearest ancestor that provides a texture is followed; with
    // following off, the result is null and the old connection is dropped.
    QQuickItem* layered = followLayer_ ? source_.data() : nullptr;
    while (layered && !layered->isTextureProvider())
        layered = layered->parentItem();
    QSGTextureProvider* provider = layered ? layered->textureProvider() : nullptr;
    if (provider == followed_)
        return;
    if (followed_)
        disconnect(followed_, nullptr, this, nullptr);
    followed_ = provider;
    // Queued, so that layerDrawn runs on the item's thread and not on the render thread where the
    // texture changes.
    if (provider)
        connect(provider, &QSGTextureProvider::textureChanged, this, &BackdropPicture::layerDrawn,
                Qt::QueuedConnection);
}

void BackdropPicture::setBusy(bool busy)
{
    if (busy == busy_)
        return;
    busy_ = busy;
    Q_EMIT busyChanged();
}

void BackdropPicture::take()
{
    // Calls made during a grab or blur only set this flag, so ten of them lead to one more round,
    // not ten.
    wanted_ = true;
    if (!grab_ && !blurring_.isRunning())
        start();
}

void BackdropPicture::start()
{
    QQuickItem* source = source_;
    QQuickWindow* shownIn = window();
    // Not yet possible (no window shown, nothing to take): it stays wanted
    // and is tried again on the window's next frame.
    if (!source || !shownIn || !shownIn->isVisible() || !source->window() || source->width() <= 0
        || source->height() <= 0 || width() <= 0 || height() <= 0) {
        setBusy(false);
        return;
    }
    // Cleared before the grab begins, so that a take() arriving during it counts as a new request.
    wanted_ = false;
    grab_ = source->grabToImage();
    if (!grab_) {
        setBusy(false);
        return;
    }
    setBusy(true);
    connect(grab_.data(), &QQuickItemGrabResult::ready, this, &BackdropPicture::grabbed);
}

void BackdropPicture::grabbed()
{
    const QImage whole = grab_ ? grab_->image() : QImage();
    grab_.reset();
    QQuickItem* source = source_;
    // Where the item lies now, after the frame the grab was drawn in.
    const QRectF place = source ? mapRectToItem(source, QRectF(0, 0, width(), height())) : QRectF();
    if (whole.isNull() || !source || source->width() <= 0 || place.isEmpty()) {
        setBusy(false);
        if (wanted_)
            start();
        return;
    }
    if (place != sourceRect_) {
        sourceRect_ = place;
        Q_EMIT sourceRectChanged();
    }
    // The grab is in pixels; the rectangle and the look are in the items'
    // units.
    const double scale = whole.width() / source->width();
    // A source 400 units wide grabbed at 800 pixels has scale 2: x 10 and width 100 become 20 and
    // 200, and a sigma of 8 becomes 16 below.
    const QRectF rect(place.x() * scale, place.y() * scale, place.width() * scale, place.height() * scale);
    // toAlignedRect() grows outwards to whole pixels, and copy() fills what lies beyond the grab
    // with transparent pixels.
    const QImage part = whole.copy(rect.toAlignedRect());
    // The worker gets its own values and touches no member, so sigma_ and radius_ may change
    // meanwhile; the change shows in the next round.
    blurring_.setFuture(QtConcurrent::run(blurredBackdrop, part, sigma_ * scale, radius_ * scale));
}

void BackdropPicture::blurred()
{
    QImage result = blurring_.result();
    // The next round starts before this result is stored, which keeps busy_ up between the two if
    // the grab succeeds. A null result leaves the previous picture in place.
    if (wanted_)
        start();
    else
        setBusy(false);
    if (result.isNull())
        return;
    picture_ = std::move(result);
    pictureChanged_ = true;
    update();
    Q_EMIT pictureChanged();
}

void BackdropPicture::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange)
        return;
    // Without this, frames of the window just left would go on starting grabs.
    disconnect(frames_);
    if (value.window)
        frames_ = connect(value.window, &QQuickWindow::afterAnimating, this, [this] {
            if (wanted_ && !grab_ && !blurring_.isRunning())
                start();
        });
}

QSGNode* BackdropPicture::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    // Comes before the early return, so the layer is followed even while there is no picture. It
    // belongs in the sync, as a texture provider may only be asked for on the render thread.
    followLayerOfSource();
    auto* node = static_cast<QSGImageNode*>(old);
    if (!window() || picture_.isNull() || width() <= 0 || height() <= 0) {
        delete node;
        pictureChanged_ = true;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        // The node deletes its texture when it gets another or is deleted itself, so replacing the
        // picture leaks nothing.
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        pictureChanged_ = true;
    }
    // The upload happens only for a new picture or node; a mere resize just stretches the existing
    // texture.
    if (pictureChanged_) {
        node->setTexture(window()->createTextureFromImage(picture_));
        pictureChanged_ = false;
    }
    node->setRect(boundingRect());
    node->setSourceRect(QRectF(QPointF(0, 0), picture_.size()));
    return node;
}

} // namespace tovra::pages::brand
