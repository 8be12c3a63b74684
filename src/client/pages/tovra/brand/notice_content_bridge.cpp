/*
 * Turns a notice's laid-out body into the variant maps and lists that QML reads. The result of
 * plain() is what bodyLayout() expects as its second argument, since the layout splits lines and
 * does not read HTML; neither call keeps state.
 */
#include "pages/tovra/brand/notice_content_bridge.h"

#include "pages/tovra/brand/notice_content.h"

using namespace Qt::StringLiterals;

namespace tovra::pages::brand {

namespace {

QString kindName(NoticeRow::Kind kind)
{
    switch (kind) {
    case NoticeRow::Kind::Divider:
        return u"divider"_s;
    case NoticeRow::Kind::Heading:
        return u"heading"_s;
    case NoticeRow::Kind::Marker:
        return u"marker"_s;
    case NoticeRow::Kind::Text:
        break;
    }
    // Reached for Text, and for a Kind added later without a case above, which QML would then show
    // as plain text.
    return u"text"_s;
}

} // namespace

QString NoticeContentBridge::plain(const QString& content) const { return plainNoticeContent(content); }

QVariantMap NoticeContentBridge::bodyLayout(const QString& title, const QString& plainContent) const
{
    const NoticeBodyLayout layout = noticeBodyLayout(title, plainContent);
    QVariantList rows;
    rows.reserve(layout.rows.size());
    for (const NoticeRow& row : layout.rows) {
        QVariantMap map{{u"kind"_s, kindName(row.kind)},
                        {u"text"_s, row.text},
                        {u"gapAbove"_s, row.gapAbove},
                        {u"gapBelow"_s, row.gapBelow}};
        // Rows without a marker lack both keys, so QML reads them as undefined there.
        if (row.marker) {
            map.insert(u"markerColor"_s, row.marker->colour);
            map.insert(u"markerIcon"_s, row.marker->icon);
        }
        rows.append(map);
    }
    return {{u"title"_s, layout.title}, {u"titleGap"_s, layout.titleGap}, {u"rows"_s, rows}};
}

} // namespace tovra::pages::brand
