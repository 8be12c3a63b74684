// The support chat dialog with the real embedded browser and a chat page on
// loopback: a page that loads, a server that refuses, and an address that
// must not be opened at all.
#include "pages/common/shell_theme_provided.h"
#include "pages/tovra/brand/client_config_for_messages.h"
#include "pages/tovra/brand/shell_locale.h"
#include "support/dialog_host_scene.h"
#include "support/loopback_http_server.h"
#include "support/quick_items.h"
#include "support/test_locale_cell.h"
#include "support/wait_until.h"
#include "views/qml_singleton.h"

#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

struct SupportDialogTest : testing::Test {
    StateContainer state;
    pages::brand::ShellLocale locale{state, testLocaleCell()};
    QQmlEngine engine;
    DialogHostScene scene;
    QQuickWindow* window = nullptr;
    GatewayClientConfig before = pages::brand::activeClientConfigForMessages();

    void TearDown() override
    {
        scene.reset();
        pages::brand::setActiveClientConfigForMessages(before);
    }

    // Opens the dialog for the configured address.
    void open(const QString& supportUrl)
    {
        GatewayClientConfig config;
        config.supportUrl = supportUrl;
        pages::brand::setActiveClientConfigForMessages(config);
        provideSingleton(engine, locale);
        provideShellTheme(engine);
        engine.addImportPath(u"qrc:/"_s);
        const std::optional<QString> failed = scene.make(engine);
        ASSERT_FALSE(failed) << failed->toStdString();
        window = scene.window();
        // As the shell opens the chat.
        scene.open(QUrl(u"qrc:/Tovra/Pages/Support/SupportWebDialog.qml"_s));
        ASSERT_TRUE(waitUntil([&] { return window->isExposed() && part("supportHeader"); }));
    }
    QQuickItem* part(const char* name) const { return findItem(window->contentItem(), QString::fromLatin1(name)); }
    QObject* chat() const
    {
        QQuickItem* header = part("supportHeader");
        return header ? qmlContext(header)->objectForName(u"chat"_s) : nullptr;
    }
    bool shows(const char* name) const { return part(name) && part(name)->isVisible(); }
    QString paneMessage() const { return part("paneMessage")->property("text").toString(); }
    QObject* page() const { return part("supportBrowser")->property("page").value<QObject*>(); }
};

TEST_F(SupportDialogTest, APageThatLoadsIsShownWithoutOverlay)
{
    LoopbackHttpServer server;
    server.answer("/widget", {200, "<html><body>support</body></html>", "text/html; charset=utf-8"});
    open(server.url(u"/widget?website_token=Tv7Qm2Lx9Rk4Np8Ws3Hd6Yb1"_s));
    EXPECT_TRUE(shows("supportOverlay")) << "the overlay covers the page while it loads";
    ASSERT_TRUE(
        waitUntil([&] { return chat() && chat()->property("progress").toInt() == 100; }, std::chrono::seconds(60)));
    EXPECT_FALSE(shows("supportOverlay"));
    EXPECT_TRUE(shows("supportBrowser"));
    EXPECT_FALSE(shows("supportPane"));
    EXPECT_FALSE(shows("supportProgress")) << "a hairline, not the bar, at 100";
    ASSERT_FALSE(server.requests().isEmpty());
    EXPECT_EQ(server.requests().first().target, "/widget?website_token=Tv7Qm2Lx9Rk4Np8Ws3Hd6Yb1");

    // The close button ends the dialog and the promise.
    QQuickItem* close = part("supportClose");
    ASSERT_TRUE(close);
    QMetaObject::invokeMethod(close, "clicked");
    EXPECT_TRUE(waitUntil([&] { return scene.closed(); }));
    EXPECT_TRUE(waitUntil([&] { return part("supportHeader") == nullptr; })) << "the dialog is destroyed";
}

// The page reaches into the card's rounded bottom corners and is cut round
// there: at each bottom corner, inside the card's square but outside its
// rounding, the window shows what lies beside the card, not the page, while
// the page shows the right way up (its blue top half at the top, its red
// bottom half along the bottom edge), still takes the pointer and shows
// what the page draws next.
TEST_F(SupportDialogTest, ThePageIsCutRoundAtTheCardsBottomCorners)
{
    LoopbackHttpServer server;
    server.answer("/widget", {200,
                              "<html><body style='margin:0'>"
                              "<div style='height:50vh;background:#0000ff'"
                              " onmousedown=\"this.style.background='#00ff00'\"></div>"
                              "<div style='height:50vh;background:#ff0000'></div></body></html>",
                              "text/html; charset=utf-8"});
    open(server.url(u"/widget?website_token=Tv7Qm2Lx9Rk4Np8Ws3Hd6Yb1"_s));
    ASSERT_TRUE(
        waitUntil([&] { return chat() && chat()->property("progress").toInt() == 100; }, std::chrono::seconds(60)));
    if (window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
        GTEST_SKIP() << "the software renderer draws the page as it is (run on an X server: support_dialog_x11)";
    QQuickItem* content = part("supportContent");
    ASSERT_TRUE(content);
    // The dialog's entrance over: it lies where it stays.
    ASSERT_TRUE(waitUntil([&] { return shownInFull(content); }));
    const QRect area = content->mapRectToScene(QRectF(0, 0, content->width(), content->height())).toRect();
    const auto near = [](QRgb seen, QRgb meant) {
        return std::abs(qRed(seen) - qRed(meant)) <= 6 && std::abs(qGreen(seen) - qGreen(meant)) <= 6
               && std::abs(qBlue(seen) - qBlue(meant)) <= 6;
    };
    const auto reddish = [](QRgb c) { return qRed(c) > 150 && qGreen(c) < 90 && qBlue(c) < 90; };
    const auto bluish = [](QRgb c) { return qBlue(c) > 150 && qRed(c) < 90 && qGreen(c) < 90; };
    // The page as drawn, once it is drawn.
    QImage shot;
    ASSERT_TRUE(waitUntil(
        [&] {
            shot = window->grabWindow().convertToFormat(QImage::Format_RGB32);
                    return reddish(shot.pixel(area.center().x(), area.bottom() - 3));
        },
        std::chrono::seconds(30)))
        << "the page's bottom is not shown along the card's bottom edge";
    EXPECT_TRUE(bluish(shot.pixel(area.center().x(), area.top() + 4))) << "the page's top is not at the top";
    for (const bool left : {true, false}) {
        SCOPED_TRACE(left ? "bottom left" : "bottom right");
        // Two pixels in from the corner, well outside a rounding of 28;
        // beside it, outside the card, the window.
        const QPoint corner(left ? area.left() + 2 : area.right() - 2, area.bottom() - 2);
        const QPoint beside(left ? area.left() - 4 : area.right() + 4, area.bottom() - 2);
        EXPECT_TRUE(near(shot.pixel(corner), shot.pixel(beside)))
            << QColor(shot.pixel(corner)).name().toStdString() << " in the corner, "
            << QColor(shot.pixel(beside)).name().toStdString() << " beside the card";
        // Just inside the rounding, the page.
        const QPoint inside(left ? area.left() + 14 : area.right() - 14, area.bottom() - 14);
        EXPECT_TRUE(reddish(shot.pixel(inside))) << QColor(shot.pixel(inside)).name().toStdString();
    }
    // A press on the page reaches the page, which turns its top half green.
    const QPoint top(area.center().x(), area.top() + 20);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(top), window->mapToGlobal(QPointF(top)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QGuiApplication::sendEvent(window, &event);
    }
    EXPECT_TRUE(waitUntil(
        [&] {
            const QRgb c = window->grabWindow().pixel(top);
            return qGreen(c) > 150 && qRed(c) < 90 && qBlue(c) < 90;
        },
        std::chrono::seconds(30)))
        << "the press did not reach the page, or its new look is not shown";
}

TEST_F(SupportDialogTest, ARefusedConnectionShowsTheErrorPaneAfterTheWait)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    open(u"http://127.0.0.1:%1/widget"_s.arg(port));
    ASSERT_TRUE(waitUntil([&] { return shows("supportPane"); }, std::chrono::seconds(60)));
    EXPECT_EQ(paneMessage(), u"在线客服暂时无法连接，请稍后重试。"_s);
    EXPECT_TRUE(shows("paneOpen")) << "the chat can still be opened outside";
    EXPECT_FALSE(shows("supportBrowser"));
    EXPECT_FALSE(shows("supportProgress")) << "the error ends the load: no bar stuck at its progress";
}

TEST_F(SupportDialogTest, AnAddressThatIsNotWebIsNeitherShownNorOpened)
{
    open(u"javascript:alert(1)"_s);
    EXPECT_TRUE(shows("supportPane"));
    EXPECT_EQ(paneMessage(), u"在线客服地址无效，无法打开。"_s);
    EXPECT_FALSE(shows("paneOpen"));
    EXPECT_EQ(page(), nullptr) << "no browser page was created";

    // Wide: the window's size clamped, within margins of 28 and 24; compact
    // under 720: the window less 16 by the window less 24.
    QQuickItem* dialog = part("supportHeader")->parentItem()->parentItem();
    ASSERT_TRUE(dialog);
    struct Case {
        int width, height;
        QSizeF size;
    };
    const Case cases[] = {{900, 700, {844, 652}}, {1400, 1000, {1040, 760}}, {600, 500, {584, 476}}};
    for (const Case& c : cases) {
        window->resize(c.width, c.height);
        EXPECT_TRUE(waitUntil([&] { return dialog->size() == c.size; }))
            << c.width << "x" << c.height << ": " << dialog->width() << "x" << dialog->height();
    }
}

} // namespace
