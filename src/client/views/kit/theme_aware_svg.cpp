/*
 * Turns an asset into a recoloured picture in two stages: reload() reads the text and keeps it,
 * apply() recolours that text and builds the renderer. A new source runs both stages, a new colour
 * only the second, so recolouring never touches the file. Until the component is complete the
 * setters only store their values, and completion does the first load.
 */
#include "theme_aware_svg.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {

QString localPath(const QString& source)
{
    // The path keeps its leading slash: "qrc:/assets/a.svg" becomes ":/assets/a.svg".
    if (source.startsWith(u"qrc:"_s))
        return u":"_s + QUrl(source).path();
    if (source.startsWith(u"file:"_s))
        return QUrl(source).toLocalFile();
    return source;
}

std::optional<QString> readAsset(const QString& source)
{
    if (source.isEmpty())
        return std::nullopt;
    QFile file(localPath(source));
    if (!file.open(QIODevice::ReadOnly) || file.size() > ThemeAwareSvg::maxAssetSize)
        return std::nullopt;
    // Asking for one byte over the limit exposes a file that holds more than its reported size.
    const QByteArray bytes = file.read(ThemeAwareSvg::maxAssetSize + 1);
    if (bytes.size() > ThemeAwareSvg::maxAssetSize)
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

} // namespace

ThemeAwareSvg::ThemeAwareSvg(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // The empty box shown while the picture loads.
    setImplicitSize(200, 200);
}

ThemeAwareSvg::~ThemeAwareSvg() = default;

void ThemeAwareSvg::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    reload();
}

void ThemeAwareSvg::setSource(const QString& source)
{
    if (source == source_)
        return;
    source_ = source;
    Q_EMIT sourceChanged();
    if (isComponentComplete())
        reload();
}

void ThemeAwareSvg::setColour(QColor& field, const QColor& colour)
{
    if (colour == field)
        return;
    field = colour;
    Q_EMIT coloursChanged();
    if (isComponentComplete())
        apply();
}

void ThemeAwareSvg::reload()
{
    text_ = readAsset(source_);
    apply();
}

void ThemeAwareSvg::apply()
{
    // The old picture goes first, so a failed load cannot leave it on screen.
    renderer_.reset();
    shown_.clear();
    if (text_) {
        shown_ = themedSvg(*text_, {secondaryContainer_, primary_, surface_, outlineVariant_});
        auto renderer = std::make_unique<QSvgRenderer>(shown_.toUtf8());
        if (renderer->isValid())
            renderer_ = std::move(renderer);
    }
    status_ = renderer_ ? Status::ready : Status::error;
    if (renderer_) {
        const QSizeF size = renderer_->defaultSize();
        setImplicitSize(size.width(), size.height());
    } else {
        shown_.clear();
        setImplicitSize(0, 0);
    }
    // Sent even when the status stays the same, because shownText notifies through this signal
    // too.
    Q_EMIT statusChanged();
    update();
}

void ThemeAwareSvg::paint(QPainter* painter)
{
    if (renderer_)
        renderer_->render(painter, QRectF(0, 0, width(), height()));
}

} // namespace tovra
