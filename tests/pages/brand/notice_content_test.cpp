// Announcement bodies: the service's HTML or text turned into lines and the
// lines into dividers, headings, marker lines and text; and the same with
// content an attacker wrote.
#include "pages/tovra/brand/notice_content.h"

#include <gtest/gtest.h>

using namespace tovra::pages::brand;
using namespace Qt::StringLiterals;

namespace {

using Kind = NoticeRow::Kind;

TEST(NoticeContent, PlainContentFromMarkup)
{
    struct Case {
        QString content, plain;
    };
    const Case cases[] = {
        {u"<p>Hello</p><p>World</p>"_s, u"Hello\nWorld"_s},
        {u"A<br/>B"_s, u"A\nB"_s},
        {u"A< BR >B<Br / >C<br\t/>D"_s, u"A\nB\nC\nD"_s},
        {u"&amp;lt;"_s, u"<"_s},
        {u"a&nbsp;b &quot;c&quot; &#39;d&#39; &gt;"_s, u"a b \"c\" 'd' >"_s},
        {u"<div>一</div>< / LI >二</h3>三</h7>四"_s, u"一\n二\n三四"_s},
        {u"<ul><li><b>粗体</b> 与 <a href=\"x\">链接</a></li></ul>"_s, u"粗体 与 链接"_s},
        // "<>" is no tag, and a "<" that nothing closes stays as it is.
        {u"1 <> 2"_s, u"1 <> 2"_s},
        {u"a < b"_s, u"a < b"_s},
        {u"x <y> z < w"_s, u"x  z < w"_s},
        {u"  \n\n  line  \n\t\n"_s, u"line"_s},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plainNoticeContent(c.content), c.plain) << c.content.toStdString();
}

TEST(NoticeContent, LineClasses)
{
    struct Case {
        QString line;
        bool tiny, divider;
    };
    const Case cases[] = {
        {u"- - - -"_s, false, true},
        {u"————"_s, false, true},
        {u"==~～─━ー一﹣﹘_–－"_s, false, true},
        {u"- -"_s, true, true}, // the body drops it as a tiny line first
        {u"-- note --"_s, false, false},
        {u"一"_s, false, true},
        {u"😀"_s, true, false},
        {u"…"_s, true, false},
        {u"• •"_s, true, false},
        {u"👍🏻"_s, false, false}, // four code units: not tiny
        {u"OK"_s, false, false},
        {u"1."_s, false, false},
        {u"好"_s, false, false},
        {u"----x"_s, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isNoticeTinySymbolLine(c.line), c.tiny) << c.line.toStdString();
        EXPECT_EQ(isNoticeDividerLine(c.line), c.divider) << c.line.toStdString();
    }
}

TEST(NoticeContent, MarkersAndTheirText)
{
    struct Case {
        QString line;
        std::optional<NoticeMarker::Kind> kind;
        QString text;
    };
    const Case cases[] = {
        {u"⚠️ 维护通知"_s, NoticeMarker::Kind::Warning, u"维护通知"_s},
        {u"⚠ 无变体选择符"_s, NoticeMarker::Kind::Warning, u"无变体选择符"_s},
        {u"❌ 停止服务"_s, NoticeMarker::Kind::Failure, u"停止服务"_s},
        {u"✅已恢复"_s, NoticeMarker::Kind::Success, u"已恢复"_s},
        {u"➡️ 前往官网"_s, NoticeMarker::Kind::Pointer, u"前往官网"_s},
        {u"普通一行"_s, std::nullopt, u"普通一行"_s},
    };
    for (const Case& c : cases) {
        const auto marker = noticeMarker(c.line);
        ASSERT_EQ(marker.has_value(), c.kind.has_value()) << c.line.toStdString();
        if (!marker) {
            continue;
        }
        EXPECT_EQ(marker->kind, *c.kind);
        EXPECT_EQ(noticeLineText(c.line, marker->text), c.text) << c.line.toStdString();
    }
    const std::pair<NoticeMarker::Kind, QRgb> colours[] = {{NoticeMarker::Kind::Warning, 0xFFF59E0B},
                                                           {NoticeMarker::Kind::Failure, 0xFFEF4444},
                                                           {NoticeMarker::Kind::Success, 0xFF17C48B},
                                                           {NoticeMarker::Kind::Pointer, 0xFF0EA5E9}};
    for (const auto& [kind, rgb] : colours) {
        for (const Case& c : cases) {
            if (c.kind == kind) {
                EXPECT_EQ(noticeMarker(c.line)->colour, QColor::fromRgba(rgb));
            }
        }
    }
    // Without the marker text the first code unit goes; an empty line stays.
    EXPECT_EQ(noticeLineText(u"x rest"_s, u"⚠️"_s), u"rest"_s);
    EXPECT_EQ(noticeLineText(QString(), u"✅"_s), QString());
}

TEST(NoticeContent, BodyLayout)
{
    const NoticeBodyLayout layout = noticeBodyLayout(u"  版本更新  "_s, u"【更新内容】\n"
                                                                        u"⚠️ 请及时更新\n"
                                                                        u"😀\n"
                                                                        u"- - - -\n"
                                                                        u"✅ 已修复\n"
                                                                        u"————\n"
                                                                        u"感谢支持\n"
                                                                        u"~~~~"_s);
    EXPECT_EQ(layout.title, u"版本更新"_s);
    EXPECT_EQ(layout.titleGap, 14);
    struct Row {
        Kind kind;
        QString text;
        double above, below;
    };
    const Row expected[] = {
        {Kind::Heading, u"【更新内容】"_s, 0, 8},
        {Kind::Marker, u"请及时更新"_s, 0, 8},
        {Kind::Divider, {}, 8, 28},
        {Kind::Marker, u"已修复"_s, 0, 8},
        {Kind::Divider, {}, 8, 8},
        {Kind::Text, u"感谢支持"_s, 0, 8},
        {Kind::Divider, {}, 8, 8},
    };
    ASSERT_EQ(layout.rows.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const NoticeRow& row = layout.rows.at(static_cast<qsizetype>(i));
        EXPECT_EQ(row.kind, expected[i].kind) << i;
        EXPECT_EQ(row.text, expected[i].text) << i;
        EXPECT_EQ(row.gapAbove, expected[i].above) << i;
        EXPECT_EQ(row.gapBelow, expected[i].below) << i;
    }

    // The last line loses its trailing gap; a blank title has no heading and no gap.
    const NoticeBodyLayout untitled = noticeBodyLayout(u"   "_s, u"一行\n两行"_s);
    EXPECT_EQ(untitled.title, QString());
    EXPECT_EQ(untitled.titleGap, 0);
    ASSERT_EQ(untitled.rows.size(), 2);
    EXPECT_EQ(untitled.rows.at(0).gapBelow, 8);
    EXPECT_EQ(untitled.rows.at(1).gapBelow, 0);
    // A title alone has no gap under it; a marker line keeps what follows its marker.
    EXPECT_EQ(noticeBodyLayout(u"标题"_s, QString()).titleGap, 0);
    EXPECT_EQ(noticeBodyLayout({}, u"✅"_s + u"  "_s + u"\n✅ "_s).rows.size(), 0) << "tiny lines";
    const NoticeBodyLayout bare = noticeBodyLayout({}, u"⚠️❗❗"_s);
    ASSERT_EQ(bare.rows.size(), 1);
    EXPECT_EQ(bare.rows.at(0).text, u"❗❗"_s);
}

// Content as an attacker writes it: every step is one pass over a capped
// text (a quadratic step would not end in the test's time), the result is
// bounded, and it never yields markup.
TEST(NoticeContent, HostileContentIsBoundedAndStaysText)
{
    const QString unclosed = u"<"_s.repeated(2'000'000);
    const QString manyTags = u"<a<b<c>"_s.repeated(300'000);
    const QString deep = u"<div>"_s.repeated(8000) + u"深"_s + u"</div>"_s.repeated(8000);
    const QString spaced = (u"<"_s + u" "_s.repeated(5000)).repeated(100);
    const QString entities = u"&amp;"_s.repeated(400'000) + u"lt;script&gt;"_s;
    const QString manyLines = u"行\n"_s.repeated(1'000'000);
    for (const QString& content : {unclosed, manyTags, deep, spaced, entities, manyLines}) {
        const QString plain = plainNoticeContent(content);
        const NoticeBodyLayout layout = noticeBodyLayout(u"标题"_s.repeated(10'000), plain);
        EXPECT_LE(plain.size(), maxNoticeContentLength);
        EXPECT_LE(layout.title.size(), maxNoticeTitleLength);
        EXPECT_LE(layout.rows.size(), maxNoticeLines);
    }
    EXPECT_EQ(plainNoticeContent(deep), u"深"_s) << "deep nesting is no deeper to read";

    // A cut never splits a surrogate pair.
    const QString emoji = u"😀"_s.repeated(maxNoticeContentLength);
    const QString plain = plainNoticeContent(emoji);
    ASSERT_FALSE(plain.isEmpty());
    EXPECT_FALSE(plain.back().isHighSurrogate());

    // Entities decode once each, in order: what they spell is text, not a tag.
    EXPECT_EQ(plainNoticeContent(u"&lt;img src=x onerror=alert(1)&gt;"_s), u"<img src=x onerror=alert(1)>"_s);
}

} // namespace
