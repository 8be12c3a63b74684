#pragma once
// Announcement bodies for QML: the singleton `NoticeContent`.
//
//   NoticeBody { layout: NoticeContent.bodyLayout(notice.title, NoticeContent.plain(notice.content)) }
//
// A layout is {title, titleGap, rows: [{kind, text, gapAbove, gapBelow,
// markerColor, markerIcon}]} with kind "divider", "heading", "text" or
// "marker"; the texts are plain text and must be shown as such.
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace tovra::pages::brand {

class NoticeContentBridge : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(NoticeContent)
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString plain(const QString& content) const;
    Q_INVOKABLE QVariantMap bodyLayout(const QString& title, const QString& plainContent) const;
};

} // namespace tovra::pages::brand
