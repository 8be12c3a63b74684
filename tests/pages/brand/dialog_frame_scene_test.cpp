// The shell's dialog frame and the announcement dialog in an offscreen
// window: size against the window, the body's scrolling, the action row,
// how each button ends the dialog, and a notice written to smuggle markup.
#include "pages/common/pages_scene.h"
#include "shell_brightness.h"
#include "support/dialog_host_scene.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlProperty>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

struct DialogFrameTest : PagesScene {
    // A dialog left open is closed and its closing transition waited for,
    // and what the popup left for deferred deletion is deleted now: nothing
    // of it may still be animating when the next test takes the clock.
    void TearDown() override
    {
        if (root && dialog()) {
            QMetaObject::invokeMethod(dialog(), "close");
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return !dialog()->property("visible").toBool(); }, int(hangGuard.count())));
        }
        root.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    void show(const QString& body, int width, int height)
    {
        loadScene(("import QtQuick\nimport QtQuick.Controls\nimport Tovra.Pages\n" + body).toUtf8(), width, height);
    }
    QObject* dialog() const { return root->property("dialog").value<QObject*>(); }
    QQuickItem* part(const QString& name) const { return findItem(window.contentItem(), name); }
    void open()
    {
        QMetaObject::invokeMethod(dialog(), "open");
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog()->property("opened").toBool(); }, int(hangGuard.count())));
    }
    void click(QQuickItem* item)
    {
        ASSERT_TRUE(item && item->isVisible());
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    }
    QStringList results() const { return root->property("results").toStringList(); }
};

// A frame with a body of the given height and, optionally, two actions.
QString frameScene(int bodyHeight, bool actions)
{
    return uR"(Item {
        property alias dialog: frame
        TovraDialogFrame {
            id: frame
            iconName: "lock"
            title: "修改密码"
            maxWidth: 430
            Rectangle { objectName: "bodyBlock"; width: parent.width; height: %1; color: "#ccc" }
            %2
        }
    })"_s.arg(bodyHeight)
        .arg(actions ? uR"(actions: [ Button { text: "取消" }, Button { text: "确定" } ])"_s : QString());
}

TEST_F(DialogFrameTest, SizeFollowsTheWindowAndTheContent)
{
    struct Case {
        int windowWidth, windowHeight, bodyHeight;
        bool actions;
        double width;
        bool fills, scrolls;
    };
    const Case cases[] = {
        // 300 wide: at most 280 whatever the maximum width.
        {300, 700, 100, true, 280, false, false},
        {800, 700, 100, true, 430, false, false},
        {460, 700, 100, false, 412, false, false},
        // A tall body fills the window less 48 and scrolls; so does a tiny window, at 280.
        {800, 600, 2000, true, 430, true, true},
        {200, 200, 2000, true, 280, true, true},
    };
    for (const Case& c : cases) {
        show(frameScene(c.bodyHeight, c.actions), c.windowWidth, c.windowHeight);
        open();
        QQuickItem* surface = part(u"frameSurface"_s);
        QQuickItem* body = part(u"frameBody"_s);
        QQuickItem* actions = part(u"frameActions"_s);
        ASSERT_TRUE(surface && body && actions);
        const auto where = QString::number(c.windowWidth) + u"x"_s + QString::number(c.windowHeight);
        EXPECT_EQ(surface->width(), c.width) << where.toStdString();
        const double maxHeight = std::max(280, c.windowHeight - 48);
        if (c.fills)
            EXPECT_EQ(surface->height(), maxHeight) << where.toStdString();
        else
            EXPECT_LT(surface->height(), maxHeight) << where.toStdString();
        EXPECT_EQ(body->property("interactive").toBool(), c.scrolls) << where.toStdString();
        // Everything lies inside the surface: the actions under the body, 20 below it.
        EXPECT_LE(actions->y() + actions->height() + 18, surface->height() + 0.5) << where.toStdString();
        if (c.actions) {
            EXPECT_EQ(actions->y(), body->y() + body->height() + 20);
            EXPECT_GT(actions->height(), 0);
        } else {
            EXPECT_EQ(actions->height(), 0);
            EXPECT_EQ(surface->height(), body->y() + body->height() + 20 + 18) << "no action gap";
        }
        root.reset();
    }
}

// The card with its shadow is kept as one picture: it must lie on whole
// pixels whatever the window's and the body's sizes, or it is drawn blurred
// or a pixel off; and it holds the whole shadow, or the shadow is cut.
TEST_F(DialogFrameTest, TheCardIsOnePictureOnWholePixelsHoldingItsShadow)
{
    struct Case {
        int windowWidth, windowHeight, bodyHeight;
    };
    const Case cases[] = {{800, 700, 100}, {801, 701, 101}, {763, 655, 37}, {300, 301, 2000}};
    for (const Case& c : cases) {
        const auto where = (QString::number(c.windowWidth) + u"x"_s + QString::number(c.windowHeight)).toStdString();
        show(frameScene(c.bodyHeight, true), c.windowWidth, c.windowHeight);
        open();
        // A body of a fractional height makes the card's height fractional.
        QQuickItem* body = part(u"bodyBlock"_s);
        ASSERT_TRUE(body);
        body->setHeight(c.bodyHeight + 0.4);
        QQuickItem* card = part(u"frameCard"_s);
        QQuickItem* surface = part(u"frameSurface"_s);
        QQuickItem* box = part(u"surfaceBox"_s);
        ASSERT_TRUE(card && surface && box);
        EXPECT_TRUE(QQmlProperty(card, u"layer.enabled"_s).read().toBool());
        const QRectF placed(card->mapToScene(QPointF(0, 0)), card->size());
        EXPECT_EQ(placed, placed.toAlignedRect().toRectF()) << where << " the card lies at a fraction";
        EXPECT_TRUE(placed.contains(box->mapRectToScene(box->property("paintedRect").toRectF())))
            << where << " the picture cuts the shadow";
        root.reset();
    }
}

TEST_F(DialogFrameTest, ActionsWrapIntoRunsAlignedToTheEnd)
{
    show(uR"(Item {
        property alias dialog: frame
        TovraDialogFrame {
            id: frame
            title: "规则"
            Item { width: parent.width; height: 40 }
            actions: [
                Rectangle { objectName: "a1"; width: 100; height: 36 },
                Rectangle { objectName: "a2"; width: 100; height: 36 },
                Rectangle { objectName: "a3"; width: 100; height: 36 }
            ]
        }
    })"_s,
         320, 600);
    open();
    QQuickItem* row = part(u"frameActions"_s);
    ASSERT_TRUE(row);
    // 280 wide (a 320 window less 48, but never under 280) less 44 of padding: two fit on a run, the third wraps.
    ASSERT_EQ(row->width(), 236);
    QQuickItem* a1 = part(u"a1"_s);
    QQuickItem* a2 = part(u"a2"_s);
    QQuickItem* a3 = part(u"a3"_s);
    EXPECT_EQ(a1->y(), 0);
    EXPECT_EQ(a2->y(), 0);
    EXPECT_EQ(a3->y(), 36 + 8);
    EXPECT_EQ(a1->x(), 236 - 210);
    EXPECT_EQ(a2->x(), a1->x() + 110);
    EXPECT_EQ(a3->x(), 236 - 100);
    EXPECT_EQ(row->height(), 36 + 8 + 36);
}

// The blur takes the window's content as what lies behind a dialog only
// where the dialog's overlay is not part of it.
TEST_F(DialogFrameTest, BackdropIsTheWindowContentOutsideTheOverlay)
{
    show(frameScene(40, false), 800, 600);
    EXPECT_EQ(dialog()->property("backdrop").value<QObject*>(), nullptr) << "a plain window holds its overlay";

    QQmlComponent app(&engine);
    app.setData(R"(import QtQuick
        import QtQuick.Controls
        import Tovra.Pages
        ApplicationWindow {
            width: 800; height: 600
            property alias dialog: frame
            TovraDialogFrame { id: frame; title: "t" }
        })",
                QUrl(u"qrc:/app_scene.qml"_s));
    std::unique_ptr<QObject> window(app.create());
    ASSERT_TRUE(window) << app.errorString().toStdString();
    QObject* frame = window->property("dialog").value<QObject*>();
    EXPECT_EQ(frame->property("backdrop").value<QObject*>(), window->property("contentItem").value<QObject*>());
    EXPECT_NE(frame->property("backdrop").value<QObject*>(), nullptr);
}

// Where no blurred picture lies behind the glass (here, as under a renderer
// without the blur, none ever), the log-out dialog's card veils the page
// behind it: lines of heavy text under the card's foot, between its body
// and its buttons, are not told from the page there, in either theme.
TEST_F(DialogFrameTest, APageBehindTheGlassDoesNotReadThroughWithoutItsBlur)
{
    ShellBrightness brightness;
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        ShellBrightness::set(dark);
        show(uR"(Item {
            property alias dialog: logout
            Rectangle { anchors.fill: parent; color: ShellTheme.pageColor }
            Column {
                Repeater {
                    model: 24
                    Text { text: "Join Group Join Group Join Group"; font.pixelSize: 26; font.weight: 800; color: ShellTheme.onSurface }
                }
            }
            LogoutDialog { id: logout }
        })"_s,
             840, 680);
        open();
        QQuickItem* surface = part(u"frameSurface"_s);
        QQuickItem* cancel = part(u"logoutCancel"_s);
        ASSERT_TRUE(surface && cancel);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownInFull(surface); }, int(hangGuard.count())));
        const QImage shot = window.grabWindow().convertToFormat(QImage::Format_RGB32);
        // Below the body and left of the buttons, down to the foot: the
        // card's glass and nothing of its own.
        const QRectF card = surface->mapRectToScene(QRectF(0, 0, surface->width(), surface->height()));
        const QRectF actions = cancel->mapRectToScene(QRectF(0, 0, cancel->width(), cancel->height()));
        const QRect glass = QRectF(QPointF(card.left() + 24, actions.top()), QPointF(actions.left() - 12, card.bottom() - 6))
                                .toRect();
        ASSERT_GT(glass.width(), 40);
        double least = 1, most = 0;
        for (int y = glass.top(); y <= glass.bottom(); ++y)
            for (int x = glass.left(); x <= glass.right(); ++x) {
                const double lightness = QColor(shot.pixel(x, y)).lightnessF();
                least = std::min(least, lightness);
                most = std::max(most, lightness);
            }
        EXPECT_LT(most - least, 0.08) << "the text behind shows through: lightness " << least << " to " << most;
        QMetaObject::invokeMethod(dialog(), "close");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog()->property("visible").toBool(); }, int(hangGuard.count())));
        root.reset();
    }
}

QString announcementScene(const QString& notice)
{
    return uR"(Item {
        property alias dialog: announcement
        property var results: []
        property var addresses: []
        AnnouncementDialog {
            id: announcement
            notice: (%1)
            onAddressOpened: address => addresses.push(address)
            onFinished: result => results.push(result === undefined ? "none" : String(result))
        }
    })"_s.arg(notice);
}

TEST_F(DialogFrameTest, AnnouncementButtonsAndResults)
{
    // A blank address: no "查看详情".
    show(announcementScene(uR"({ title: "公告", content: "<p>一</p>", url: "   " })"_s), 800, 700);
    open();
    EXPECT_FALSE(part(u"noticeDetails"_s)->isVisible());
    EXPECT_TRUE(part(u"noticeSnooze"_s)->isVisible());
    EXPECT_EQ(part(u"frameSurface"_s)->width(), 430);

    struct Case {
        const char* button;
        QString result;
    };
    const Case cases[] = {{"noticeSnooze", u"true"_s}, {"noticeClose", u"false"_s}, {nullptr, u"none"_s}};
    for (const Case& c : cases) {
        show(announcementScene(uR"({ title: "维护", content: "内容", url: "  https://example.com/n?id=1 " })"_s), 800,
             700);
        open();
        click(part(u"noticeDetails"_s));
        EXPECT_TRUE(dialog()->property("opened").toBool()) << "the details leave the dialog open";
        EXPECT_EQ(root->property("addresses").toStringList(), QStringList{u"https://example.com/n?id=1"_s});
        if (c.button)
            click(part(QString::fromLatin1(c.button)));
        else
            QTest::keyClick(&window, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !results().isEmpty(); }, int(hangGuard.count())));
        EXPECT_EQ(results(), QStringList{c.result});
        root.reset();
    }
}

// The announcement opened by the shell's dialog host as a flow opens it: the
// wait ends with the dialog's answer, and the dialog goes.
TEST_F(DialogFrameTest, ShownAnnouncementSettlesWithItsResultAndGoes)
{
    DialogHostScene scene;
    const std::optional<QString> failed = scene.make(engine, 800, 700);
    ASSERT_FALSE(failed) << failed->toStdString();
    QQuickWindow* shown = scene.window();
    auto notice = [&](const QString& name) { return findItem(shown->contentItem(), name); };
    auto open = [&] {
        scene.open(QUrl(u"qrc:/Tovra/Pages/Brand/dialog/AnnouncementDialog.qml"_s),
                   {{u"notice"_s, QVariantMap{{u"title"_s, u"公告"_s}, {u"content"_s, u"内容"_s}, {u"url"_s, QVariant()}}}});
        return QTest::qWaitFor(
            [&] { return shown->isExposed() && notice(u"noticeClose"_s) && notice(u"noticeClose"_s)->isVisible(); },
            int(hangGuard.count()));
    };

    ASSERT_TRUE(open());
    QQuickItem* close = notice(u"noticeClose"_s);
    QTest::mouseClick(shown, Qt::LeftButton, {},
                      close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return scene.closed(); }, int(hangGuard.count())));
    EXPECT_EQ(scene.result().toString(), u"false"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice(u"noticeClose"_s) == nullptr; }, int(hangGuard.count())))
        << "the dialog is destroyed";

    ASSERT_TRUE(open());
    QTest::keyClick(shown, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scene.closed(); }, int(hangGuard.count())));
    EXPECT_FALSE(scene.result().isValid()) << "dismissed: no answer";
}

TEST_F(DialogFrameTest, NoticeTextIsNeverMarkup)
{
    show(announcementScene(uR"({ title: "<b>标题</b>",
        content: "&lt;img src='https://127.0.0.1:1/x.png'&gt;<br>&lt;a href=x&gt;链接&lt;/a&gt;<br>【重点】<br>----<br>✅ 完成",
        url: null })"_s),
         800, 700);
    open();
    QQuickItem* title = part(u"noticeTitle"_s);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), u"<b>标题</b>"_s);
    EXPECT_EQ(title->property("textFormat").toInt(), Qt::PlainText);
    const QList<QQuickItem*> texts = findItems(window.contentItem(), u"noticeText"_s);
    QStringList shown;
    for (QQuickItem* text : texts) {
        if (!text->isVisible())
            continue;
        EXPECT_EQ(text->property("textFormat").toInt(), Qt::PlainText);
        shown.append(text->property("text").toString());
    }
    EXPECT_EQ(shown, (QStringList{u"<img src='https://127.0.0.1:1/x.png'>"_s, u"<a href=x>链接</a>"_s, u"【重点】"_s}));
    EXPECT_EQ(findItems(window.contentItem(), u"noticeDivider"_s).size(), 1);
    const QList<QQuickItem*> marked = findItems(window.contentItem(), u"noticeMarkerText"_s);
    QStringList markers;
    for (QQuickItem* text : marked)
        if (text->isVisible())
            markers.append(text->property("text").toString());
    EXPECT_EQ(markers, QStringList{u"完成"_s});
}

} // namespace
