#include "pages/tovra/brand/rounded_bottom_picture.h"

#include <QPointer>
#include <QQuickWindow>
#include <QSGDynamicTexture>
#include <QSGImageNode>

#include <algorithm>
#include <cmath>

namespace tovra::pages::brand {

namespace {

// The slices' parent: before each frame that shows them it has a live
// texture drawn anew where its source changed, as the source's own node
// would (that node, hidden, is not drawn and asks for nothing).
class SlicesNode : public QSGNode {
public:
    // What the slices were cut for: they are cut again when it changes.
    struct Cut {
        QSGTexture* texture;
        QSize pixels;
        QSizeF size;
        double radius;
        double ratio;
        bool operator==(const Cut&) const = default;
    };

    explicit SlicesNode(const Cut& made)
        : cut(made)
        , texture_(made.texture)
    {
        setFlag(UsePreprocess);
    }
    const Cut cut;

    void preprocess() override
    {
        if (auto* live = qobject_cast<QSGDynamicTexture*>(texture_.data()))
            live->updateTexture();
    }

private:
    QPointer<QSGTexture> texture_;
};

} // namespace

int roundedRowInset(int row, double radius)
{
    if (radius <= 0 || row < 0)
        return 0;
    const double down = std::min(radius, row + 0.5);
    return static_cast<int>(std::lround(radius - std::sqrt(std::max(0.0, radius * radius - down * down))));
}

RoundedBottomPicture::RoundedBottomPicture(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void RoundedBottomPicture::setSource(QQuickItem* source)
{
    if (source_ == source)
        return;
    source_ = source;
    Q_EMIT sourceChanged();
    update();
}

void RoundedBottomPicture::setRadius(double radius)
{
    if (radius_ == radius)
        return;
    radius_ = radius;
    Q_EMIT radiusChanged();
    update();
}

QSGNode* RoundedBottomPicture::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    QSGTextureProvider* provider = source_ && source_->isTextureProvider() ? source_->textureProvider() : nullptr;
    if (provider != provider_) {
        if (provider_)
            disconnect(provider_, nullptr, this, nullptr);
        provider_ = provider;
        // A new texture (a new size) is drawn by new slices; a live one
        // drawn anew is read by the slices in place.
        if (provider)
            connect(provider, &QSGTextureProvider::textureChanged, this, &QQuickItem::update, Qt::QueuedConnection);
    }
    QSGTexture* texture = provider ? provider->texture() : nullptr;
    const QSize pixels = texture ? texture->textureSize() : QSize();
    if (!window() || !texture || pixels.isEmpty() || width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    const double ratio = window()->effectiveDevicePixelRatio();
    const SlicesNode::Cut cut{texture, pixels, size(), radius_, ratio};
    if (old && static_cast<SlicesNode*>(old)->cut == cut)
        return old;
    delete old;
    auto* root = new SlicesNode(cut);

    const double toTexelsX = pixels.width() / width();
    const double toTexelsY = pixels.height() / height();
    // The rounding in device pixels, no more than the picture, in whole rows.
    const double radiusPixels = std::clamp(radius_, 0.0, std::min(width(), height()) / 2) * ratio;
    const int rows = static_cast<int>(std::lround(radiusPixels));

    const auto slice = [&](const QRectF& rect) {
        QSGImageNode* node = window()->createImageNode();
        node->setTexture(texture);
        node->setOwnsTexture(false);
        node->setFiltering(QSGTexture::Nearest);
        node->setRect(rect);
        node->setSourceRect(QRectF(rect.x() * toTexelsX, rect.y() * toTexelsY, rect.width() * toTexelsX,
                                   rect.height() * toTexelsY));
        root->appendChildNode(node);
    };

    const double band = rows / ratio;
    // Above the rounding, one slice; through it, one a row.
    if (height() - band > 0)
        slice(QRectF(0, 0, width(), height() - band));
    for (int row = 0; row < rows; ++row) {
        const double inset = roundedRowInset(row, radiusPixels) / ratio;
        if (width() - 2 * inset > 0)
            slice(QRectF(inset, height() - band + row / ratio, width() - 2 * inset, 1 / ratio));
    }
    return root;
}

} // namespace tovra::pages::brand
