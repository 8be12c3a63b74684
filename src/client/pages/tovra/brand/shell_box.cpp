#include "pages/tovra/brand/shell_box.h"

#include <QCache>
#include <QDataStream>
#include <QImage>
#include <QLinearGradient>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QRadialGradient>
#include <QSGImageNode>
#include <QSGTexture>
#include <QVariantMap>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace tovra::pages::brand {

namespace {

double finiteOr(const QVariant& value, double fallback)
{
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok && std::isfinite(d) ? d : fallback;
}

double clampReach(double value) { return std::clamp(value, -ShellBox::maxShadowReach, ShellBox::maxShadowReach); }

// The blur radius of a box shadow as a Gaussian's sigma.
double sigmaOf(double blur) { return blur > 0 ? blur * 0.57735 + 0.5 : 0; }

// Widths of three box blurs whose sequence approximates a Gaussian of sigma.
std::array<int, 3> boxWidths(double sigma)
{
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = std::round((12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4 * lower - 4));
    std::array<int, 3> widths{};
    for (int i = 0; i < 3; ++i)
        widths[i] = std::max(1, i < m ? lower : upper);
    return widths;
}

// One box blur of an 8-bit mask along rows (horizontal) or columns.
void boxBlur(QImage& mask, int width, bool horizontal)
{
    const int r = width / 2;
    if (r <= 0)
        return;
    const int w = mask.width();
    const int h = mask.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    const qsizetype stride = mask.bytesPerLine();
    uchar* bits = mask.bits();
    std::vector<uchar> line(static_cast<size_t>(length));
    const int span = 2 * r + 1;
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> uchar& {
            return horizontal ? bits[l * stride + i] : bits[static_cast<qsizetype>(i) * stride + l];
        };
        for (int i = 0; i < length; ++i)
            line[static_cast<size_t>(i)] = at(i);
        int sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += (i >= 0 && i < length) ? line[static_cast<size_t>(i)] : 0;
        for (int i = 0; i < length; ++i) {
            at(i) = static_cast<uchar>(sum / span);
            const int out = i - r;
            const int in = i + r + 1;
            if (out >= 0)
                sum -= line[static_cast<size_t>(out)];
            if (in < length)
                sum += line[static_cast<size_t>(in)];
        }
    }
}

// The picture with its column `at.x()` repeated `extra.x()` more times and
// its row `at.y()` repeated `extra.y()` more times.
QImage widened(const QImage& tile, QPoint at, QPoint extra)
{
    const int w = tile.width() + extra.x();
    const int h = tile.height() + extra.y();
    QImage out(w, h, tile.format());
    if (out.isNull())
        return out;
    const int left = at.x() + 1;
    const int right = tile.width() - left;
    for (int y = 0; y < h; ++y) {
        const int from = y <= at.y() ? y : y <= at.y() + extra.y() ? at.y() : y - extra.y();
        const auto* in = reinterpret_cast<const quint32*>(tile.constScanLine(from));
        auto* line = reinterpret_cast<quint32*>(out.scanLine(y));
        std::copy(in, in + left, line);
        std::fill(line + left, line + left + extra.x(), in[at.x()]);
        std::copy(in + left, in + left + right, line + left + extra.x());
    }
    return out;
}

QPainterPath roundedPath(const QRectF& rect, double radius)
{
    QPainterPath path;
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    path.addRoundedRect(rect, r, r);
    return path;
}

// Shadows are blurred once per look, then reused: the blur is by far the
// costliest part of a box, and boxes of one kind (the cards of a list, a
// dialog opened again, a box whose fill changes on hover, a box resized)
// share their shadows. What is blurred and kept is the picture of the box
// shortened to one column and row of the flat band along its sides
// (shadowsImage), so every size of the box is made from it by repeating
// those. Whole boxes are kept by look and size, so a box shown again is not
// painted again. Boxes paint on the scene graph's render
// threads, so the caches are locked.
//
// What is shown is in its texture already: the caches only spare painting
// again, so they are kept to a few screens' worth of boxes. Every size a
// window passes through while it is resized is a look of its own, and the
// caches would otherwise fill with those. A picture larger than a quarter of
// a cache is not kept: one such box would push out a list of small ones,
// which are the ones shown again and again.
class ImageCache {
public:
    explicit ImageCache(qsizetype bytes) : images_(bytes) {}
    std::optional<QImage> find(const QByteArray& key)
    {
        QMutexLocker lock(&mutex_);
        if (const QImage* image = images_.object(key))
            return *image;
        return std::nullopt;
    }
    void insert(const QByteArray& key, const QImage& image)
    {
        if (image.sizeInBytes() > images_.maxCost() / 4)
            return;
        QMutexLocker lock(&mutex_);
        images_.insert(key, new QImage(image), image.sizeInBytes());
    }
    qsizetype bytes()
    {
        QMutexLocker lock(&mutex_);
        return images_.totalCost();
    }

private:
    QMutex mutex_;
    QCache<QByteArray, QImage> images_; // cost: bytes
};

std::atomic<qint64> blurs{0};

ImageCache& shadowCache()
{
    static ImageCache cache(ShellBox::keptShadowBytes);
    return cache;
}

ImageCache& boxCache()
{
    static ImageCache cache(ShellBox::keptBoxBytes);
    return cache;
}

} // namespace

ShellBox::ShellBox(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

qsizetype ShellBox::keptImageBytes() { return shadowCache().bytes() + boxCache().bytes(); }

qint64 ShellBox::shadowBlurs() { return blurs.load(std::memory_order_relaxed); }

void ShellBox::setRadius(double radius)
{
    radius = std::isfinite(radius) && radius > 0 ? radius : 0;
    if (radius != radius_) {
        radius_ = radius;
        changed();
    }
}

void ShellBox::setColor(const QColor& colour)
{
    if (colour != color_) {
        color_ = colour;
        changed();
    }
}

void ShellBox::setStops(const QVariantList& stops)
{
    if (stops != stops_) {
        stops_ = stops;
        changed();
    }
}

void ShellBox::setSheenStops(const QVariantList& stops)
{
    if (stops != sheenStops_) {
        sheenStops_ = stops;
        changed();
    }
}

void ShellBox::setBorderColor(const QColor& colour)
{
    if (colour != borderColor_) {
        borderColor_ = colour;
        changed();
    }
}

void ShellBox::setBorderWidth(double width)
{
    width = std::isfinite(width) && width > 0 ? std::min(width, 64.0) : 0;
    if (width != borderWidth_) {
        borderWidth_ = width;
        changed();
    }
}

void ShellBox::setRadial(bool radial)
{
    if (radial != radial_) {
        radial_ = radial;
        changed();
    }
}

void ShellBox::setShadows(const QVariantList& shadows)
{
    if (shadows != shadows_) {
        shadows_ = shadows;
        changed();
    }
}

QList<ShellBox::Shadow> ShellBox::parsedShadows() const
{
    QList<Shadow> out;
    for (const QVariant& entry : shadows_) {
        const QVariantMap map = entry.toMap();
        const QColor colour = map.value(u"color"_s).value<QColor>();
        if (!colour.isValid() || colour.alpha() == 0)
            continue;
        out.append({colour,
                    {clampReach(finiteOr(map.value(u"x"_s), 0)), clampReach(finiteOr(map.value(u"y"_s), 0))},
                    std::clamp(finiteOr(map.value(u"blur"_s), 0), 0.0, maxShadowReach),
                    clampReach(finiteOr(map.value(u"spread"_s), 0))});
    }
    return out;
}

QList<QPair<double, QColor>> ShellBox::parsedStops(const QVariantList& stops)
{
    QList<QPair<double, QColor>> out;
    for (const QVariant& entry : stops) {
        const QVariantMap map = entry.toMap();
        const QColor colour = map.value(u"color"_s).value<QColor>();
        if (colour.isValid())
            out.append({std::clamp(finiteOr(map.value(u"position"_s), 0), 0.0, 1.0), colour});
    }
    return out;
}

void ShellBox::changed()
{
    double margin = 0;
    for (const Shadow& s : parsedShadows()) {
        const double reach = std::ceil(3 * sigmaOf(s.blur)) + std::max(0.0, s.spread)
                             + std::max(std::abs(s.offset.x()), std::abs(s.offset.y()));
        margin = std::max(margin, reach);
    }
    margin_ = margin;
    Q_EMIT appearanceChanged();
    Q_EMIT paintedRectChanged();
    update();
}

QRectF ShellBox::paintedRect() const
{
    const QRectF item = boundingRect();
    const QRectF box = item.adjusted(margin_, margin_, -margin_, -margin_);
    if (box.width() <= 0 || box.height() <= 0)
        return {};
    QRectF painted = box;
    for (const Shadow& s : parsedShadows()) {
        // Each pass of the blur spreads the shape by half its width; the
        // shape's own edge is smoothed over one more pixel.
        double reach = 1;
        if (const double sigma = sigmaOf(s.blur); sigma > 0)
            for (const int width : boxWidths(sigma))
                reach += width / 2;
        const QRectF shape = box.adjusted(-s.spread, -s.spread, s.spread, s.spread).translated(s.offset);
        if (shape.width() > 0 && shape.height() > 0)
            painted |= shape.adjusted(-reach, -reach, reach, reach);
    }
    return painted & item;
}

QImage ShellBox::shadowsImage(QSize size, const QRectF& box, const QList<Shadow>& shadows) const
{
    // A long box's shadows are the same along its straight sides: past the
    // corners and the blur's reach every column (row) of the picture is the
    // same. The picture is made for a box shortened by that flat band to a
    // column (row) of it, which is the same for every size of the box, and
    // widened again by repeating that column (row).
    const FlatBand band = flatBand(size, box, shadows);
    const QPoint cut = band.extra;
    const QSize tileSize(size.width() - cut.x(), size.height() - cut.y());
    const QRectF tileBox = box.adjusted(0, 0, -cut.x(), -cut.y());
    QByteArray key;
    {
        QDataStream out(&key, QIODevice::WriteOnly);
        out << tileSize << tileBox << radius_;
        for (const Shadow& s : shadows)
            out << s.colour.rgba() << s.offset << s.blur << s.spread;
    }
    std::optional<QImage> tile = shadowCache().find(key);
    if (!tile) {
        tile = blurredShadows(tileSize, tileBox, radius_, shadows);
        shadowCache().insert(key, *tile);
    }
    if (cut.isNull())
        return *tile;
    return widened(*tile, band.start, cut);
}

ShellBox::FlatBand ShellBox::flatBand(QSize size, const QRectF& box, const QList<Shadow>& shadows) const
{
    // Per direction, the columns (rows) where every shadow's picture is flat:
    // clear of the rounded corners by a pixel of smoothing, and of those by
    // the blur's reach.
    int firstX = 0;
    int lastX = size.width() - 1;
    int firstY = 0;
    int lastY = size.height() - 1;
    for (const Shadow& s : shadows) {
        const QRectF shape = box.adjusted(-s.spread, -s.spread, s.spread, s.spread).translated(s.offset);
        if (shape.width() <= 0 || shape.height() <= 0)
            continue;
        const double corner =
            std::clamp(radius_ + std::max(0.0, s.spread), 0.0, std::min(shape.width(), shape.height()) / 2);
        int reach = 0;
        if (const double sigma = sigmaOf(s.blur); sigma > 0)
            for (const int width : boxWidths(sigma))
                reach += width / 2;
        firstX = std::max(firstX, static_cast<int>(std::ceil(shape.left() + corner)) + 1 + reach);
        lastX = std::min(lastX, static_cast<int>(std::floor(shape.right() - corner)) - 2 - reach);
        firstY = std::max(firstY, static_cast<int>(std::ceil(shape.top() + corner)) + 1 + reach);
        lastY = std::min(lastY, static_cast<int>(std::floor(shape.bottom() - corner)) - 2 - reach);
    }
    const QPoint extra(std::max(0, lastX - firstX), std::max(0, lastY - firstY));
    return {{extra.x() > 0 ? firstX : 0, extra.y() > 0 ? firstY : 0}, extra};
}

QImage ShellBox::blurredShadows(QSize size, const QRectF& box, double radius, const QList<Shadow>& shadows)
{
    blurs.fetch_add(1, std::memory_order_relaxed);

    // Each shadow a blurred copy of the box moved and grown, drawn in order.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter all(&image);
    for (const Shadow& s : shadows) {
        QImage mask(size, QImage::Format_Alpha8);
        mask.fill(0);
        {
            QPainter p(&mask);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            const QRectF shape = box.adjusted(-s.spread, -s.spread, s.spread, s.spread).translated(s.offset);
            if (shape.width() > 0 && shape.height() > 0)
                p.drawPath(roundedPath(shape, radius + std::max(0.0, s.spread)));
        }
        if (const double sigma = sigmaOf(s.blur); sigma > 0)
            for (const int width : boxWidths(sigma)) {
                boxBlur(mask, width, true);
                boxBlur(mask, width, false);
            }
        QImage shadow(size, QImage::Format_ARGB32_Premultiplied);
        shadow.fill(s.colour);
        {
            QPainter p(&shadow);
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            p.drawImage(0, 0, mask);
        }
        all.drawImage(0, 0, shadow);
    }
    all.end();
    return image;
}

QByteArray ShellBox::lookKey(QSize pixels, double ratio) const
{
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    out << pixels << ratio << width() << height() << radius_ << color_.rgba() << borderColor_.rgba() << borderWidth_
        << radial_;
    for (const auto& [position, colour] : parsedStops(stops_))
        out << position << colour.rgba();
    out << -1.0;
    for (const auto& [position, colour] : parsedStops(sheenStops_))
        out << position << colour.rgba();
    out << -1.0;
    for (const Shadow& s : parsedShadows())
        out << s.colour.rgba() << s.offset << s.blur << s.spread;
    return key;
}

QImage ShellBox::image(QSize pixels, double ratio, const QByteArray& key) const
{
    if (std::optional<QImage> cached = boxCache().find(key))
        return *cached;
    // At its own size the box starts from the picture of its shadows rather
    // than drawing that into an empty one.
    const QRectF box = boundingRect().adjusted(margin_, margin_, -margin_, -margin_);
    const QList<Shadow> shadows = parsedShadows();
    const bool fromShadows = ratio == 1 && pixels == boundingRect().size().toSize() && !shadows.isEmpty()
                             && box.width() > 0 && box.height() > 0;
    QImage image;
    if (fromShadows) {
        image = shadowsImage(pixels, box, shadows);
    } else {
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    image.setDevicePixelRatio(ratio);
    {
        QPainter painter(&image);
        paintBox(&painter, !fromShadows);
    }
    boxCache().insert(key, image);
    return image;
}

QSGNode* ShellBox::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* node = static_cast<QSGImageNode*>(old);
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels(static_cast<int>(std::ceil(width() * ratio)), static_cast<int>(std::ceil(height() * ratio)));
    if (!window() || pixels.isEmpty() || pixels.width() > 16384 || pixels.height() > 16384) {
        delete node;
        shownKey_.clear();
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        shownKey_.clear();
    }
    if (const QByteArray key = lookKey(pixels, ratio); key != shownKey_) {
        node->setTexture(window()->createTextureFromImage(image(pixels, ratio, key)));
        shownKey_ = key;
    }
    node->setRect(boundingRect());
    node->setSourceRect(QRectF(QPointF(0, 0), pixels));
    return node;
}

void ShellBox::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        update();
        Q_EMIT paintedRectChanged();
    }
}

void ShellBox::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged)
        update();
}

void ShellBox::paint(QPainter* painter) const { paintBox(painter, true); }

void ShellBox::paintBox(QPainter* painter, bool withShadows) const
{
    const QRectF box = boundingRect().adjusted(margin_, margin_, -margin_, -margin_);
    if (box.width() <= 0 || box.height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);

    const QSize size = boundingRect().size().toSize();
    if (const QList<Shadow> shadows = withShadows ? parsedShadows() : QList<Shadow>{};
        !shadows.isEmpty() && !size.isEmpty())
        painter->drawImage(0, 0, shadowsImage(size, box, shadows));

    const QPainterPath shape = roundedPath(box, radius_);
    const QList<QPair<double, QColor>> gradient = parsedStops(stops_);
    if (gradient.size() == 1) {
        painter->fillPath(shape, gradient.first().second);
    } else if (!gradient.isEmpty() && radial_) {
        QRadialGradient fill(box.center(), std::min(box.width(), box.height()) / 2);
        for (const auto& [position, colour] : gradient)
            fill.setColorAt(position, colour);
        painter->fillPath(shape, fill);
    } else if (!gradient.isEmpty()) {
        QLinearGradient fill(box.topLeft(), box.bottomRight());
        for (const auto& [position, colour] : gradient)
            fill.setColorAt(position, colour);
        painter->fillPath(shape, fill);
    } else if (color_.alpha() > 0) {
        painter->fillPath(shape, color_);
    }
    if (const QList<QPair<double, QColor>> sheen = parsedStops(sheenStops_); !sheen.isEmpty()) {
        QLinearGradient over(box.topLeft(), box.bottomRight());
        for (const auto& [position, colour] : sheen)
            over.setColorAt(position, colour);
        painter->fillPath(shape, over);
    }

    if (borderWidth_ > 0 && borderColor_.alpha() > 0) {
        const double half = borderWidth_ / 2;
        QPen pen(borderColor_, borderWidth_);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(roundedPath(box.adjusted(half, half, -half, -half), std::max(0.0, radius_ - half)));
    }
}

} // namespace tovra::pages::brand
