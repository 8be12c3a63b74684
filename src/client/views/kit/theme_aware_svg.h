#pragma once
// An SVG picture from the application's assets drawn in the theme's colours:
// the asset's text with its four illustration colours replaced (themedSvg)
// and drawn scaled to the item. `status` tells whether it could be shown;
// an asset that is missing or no SVG is an error, and the item draws nothing.
#include "kit_scope.h"

#include <QByteArray>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QSvgRenderer;

namespace tovra {

class ThemeAwareSvg : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // A resource path (":/assets/...") or a qrc: or file: URL.
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QColor secondaryContainer MEMBER secondaryContainer_ WRITE setSecondaryContainer NOTIFY coloursChanged)
    Q_PROPERTY(QColor primary MEMBER primary_ WRITE setPrimary NOTIFY coloursChanged)
    Q_PROPERTY(QColor surface MEMBER surface_ WRITE setSurface NOTIFY coloursChanged)
    Q_PROPERTY(QColor outlineVariant MEMBER outlineVariant_ WRITE setOutlineVariant NOTIFY coloursChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // The SVG text as drawn (after the colours were replaced).
    Q_PROPERTY(QString shownText READ shownText NOTIFY statusChanged)

public:
    enum class Status { loading, ready, error };
    Q_ENUM(Status)

    // Assets are SVG texts of a few kilobytes; a larger file is refused.
    static constexpr qint64 maxAssetSize = 1 << 20;

    explicit ThemeAwareSvg(QQuickItem* parent = nullptr);
    ~ThemeAwareSvg() override;

    void paint(QPainter* painter) override;

    QString source() const { return source_; }
    void setSource(const QString& source);
    void setSecondaryContainer(const QColor& c) { setColour(secondaryContainer_, c); }
    void setPrimary(const QColor& c) { setColour(primary_, c); }
    void setSurface(const QColor& c) { setColour(surface_, c); }
    void setOutlineVariant(const QColor& c) { setColour(outlineVariant_, c); }
    Status status() const { return status_; }
    QString shownText() const { return shown_; }

Q_SIGNALS:
    void sourceChanged();
    void coloursChanged();
    void statusChanged();

protected:
    void componentComplete() override;

private:
    void setColour(QColor& field, const QColor& colour);
    void reload();
    void apply();

    QString source_;
    QColor secondaryContainer_;
    QColor primary_;
    QColor surface_;
    QColor outlineVariant_;
    Status status_ = Status::loading;
    std::optional<QString> text_;
    QString shown_;
    std::unique_ptr<QSvgRenderer> renderer_;
};

} // namespace tovra
