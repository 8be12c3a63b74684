// The payment dialog with the real embedded browser and payment pages on
// loopback: a page that sends the user back after paying, a server that
// refuses, and an address that must not be opened at all.
#include "pages/common/shell_theme_provided.h"
#include "pages/tovra/checkout/payment_web_dialog_state.h"
#include "pages/tovra/brand/shell_locale.h"
#include "support/loopback_http_server.h"
#include "support/dialog_host_scene.h"
#include "support/quick_items.h"
#include "support/test_locale_cell.h"
#include "support/wait_until.h"
#include "views/qml_singleton.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QScopeGuard>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// What the browser hands to the desktop, and the addresses its view shows.
class HandedOn : public QObject {
    Q_OBJECT
public:
    QStringList taken;
    QStringList addresses;
    QPointer<QObject> view;

public Q_SLOTS:
    void take(const QUrl& url) { taken.append(url.toString()); }
    void noteAddress()
    {
        if (view)
            addresses.append(view->property("url").toUrl().toString());
    }
};

struct PaymentDialogTest : testing::Test {
    StateContainer state;
    pages::brand::ShellLocale locale{state, testLocaleCell()};
    QQmlEngine engine;
    DialogHostScene scene;
    QQuickWindow* window = nullptr;
    std::unique_ptr<pages::checkout::PaymentWebDialogState> payment;
    int asked = 0;
    bool paid = false;

    void TearDown() override
    {
        scene.reset();
        payment.reset();
    }

    // Opens the dialog for an order T123 paid at `address`.
    void open(const QString& address)
    {
        GatewayOrder order;
        order.tradeNo = u"T123"_s;
        order.planName = u"季付套餐"_s;
        order.totalAmount = 5800;
        payment =
            std::make_unique<pages::checkout::PaymentWebDialogState>(order, address, [this]() -> QCoro::Task<bool> {
                ++asked;
                co_return paid;
            });
        provideSingleton(engine, locale);
        provideShellTheme(engine);
        engine.addImportPath(u"qrc:/"_s);
        const std::optional<QString> failed = scene.make(engine);
        ASSERT_FALSE(failed) << failed->toStdString();
        window = scene.window();
        // As the order flow opens it.
        scene.open(QUrl(u"qrc:/Tovra/Pages/Checkout/PaymentWebDialog.qml"_s),
                   {{u"payment"_s, QVariant::fromValue(payment.get())}});
        ASSERT_TRUE(waitUntil([&] { return window->isExposed() && part("paymentHeader"); }));
    }

    QQuickItem* part(const char* name) const { return findItem(window->contentItem(), QString::fromLatin1(name)); }
    bool shows(const char* name) const { return part(name) && part(name)->isVisible(); }
    QString textOf(const char* name) const { return part(name)->property("text").toString(); }
    QObject* page() const { return part("paymentBrowser")->property("page").value<QObject*>(); }
    // Once closed: true when the order is paid, false when it closed otherwise.
    QVariant result() const
    {
        if (!scene.closed())
            return {};
        const QVariant given = scene.result();
        return given.typeId() == QMetaType::Bool && given.toBool();
    }
};

TEST_F(PaymentDialogTest, TheProvidersReturnIsConfirmedWithTheServiceAndClosesWithTrue)
{
    LoopbackHttpServer server;
    // The provider's page sends the user back once it has loaded.
    server.answer("/pay", {200,
                           "<html><body>pay<script>setTimeout(() => location.href = '/payment/return/T123', 300)"
                           "</script></body></html>",
                           "text/html; charset=utf-8"});
    server.answer("/payment/return/T123", {200, "<html><body>back</body></html>", "text/html; charset=utf-8"});
    open(server.url(u"/pay?order=T123"_s));
    EXPECT_EQ(textOf("paymentTitle"), u"季付套餐"_s);
    EXPECT_EQ(textOf("paymentOrderLine"), u"订单号 T123 · ¥58"_s);
    EXPECT_EQ(textOf("paymentStatus"), u"支付完成后客户端会自动刷新套餐，也可以手动刷新状态。"_s);

    // Loaded: the page, no pane.
    ASSERT_TRUE(
        waitUntil([&] { return payment->progress() == 100 || payment->showingReturn(); }, std::chrono::seconds(60)));
    // Back from the provider, not yet paid: the return pane and its check.
    ASSERT_TRUE(waitUntil([&] { return shows("paymentReturn"); }, std::chrono::seconds(30)));
    EXPECT_FALSE(shows("paymentBrowser"));
    EXPECT_TRUE(waitUntil([&] { return asked >= 1 && !payment->checking(); }));
    EXPECT_EQ(textOf("paymentStatus"), u"订单仍在等待支付确认，请完成付款后再刷新。"_s);
    EXPECT_FALSE(result().isValid()) << "still open";

    // The service reports it paid on the next request: the dialog closes
    // with true.
    paid = true;
    QMetaObject::invokeMethod(part("returnRefresh"), "clicked");
    EXPECT_TRUE(waitUntil([&] { return result().isValid(); }));
    EXPECT_EQ(result(), QVariant(true));
    EXPECT_TRUE(waitUntil([&] { return part("paymentHeader") == nullptr; })) << "the dialog is destroyed";
    EXPECT_FALSE(payment->shown());
}

TEST_F(PaymentDialogTest, ARefusedConnectionShowsTheErrorPaneAndCloseGivesFalse)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    open(u"http://127.0.0.1:%1/pay"_s.arg(port));
    ASSERT_TRUE(waitUntil([&] { return shows("paymentError"); }, std::chrono::seconds(60)));
    EXPECT_EQ(textOf("errorMessage"), u"支付通道暂时无法连接，请稍后重试或联系客服。"_s);
    EXPECT_TRUE(shows("errorReload"));
    EXPECT_TRUE(shows("errorOpen"));
    EXPECT_TRUE(shows("errorCopy"));

    // Closing gives false, even were the order paid meanwhile.
    paid = true;
    QMetaObject::invokeMethod(part("paymentClose"), "clicked");
    EXPECT_TRUE(waitUntil([&] { return result().isValid(); }));
    EXPECT_EQ(result(), QVariant(false));
}

// One check for every address the page would show, whether it navigates or
// opens a window (which then takes the page's place): web addresses pass, and
// in frames inside the page its own data: parts too.
TEST_F(PaymentDialogTest, ThePagesAddressesPassOneCheck)
{
    LoopbackHttpServer server;
    server.answer("/pay", {200, "<html><body>pay</body></html>", "text/html; charset=utf-8"});
    open(server.url(u"/pay"_s));
    ASSERT_TRUE(waitUntil([&] { return page() && payment->progress() == 100; }));

    // The check itself, for a window or a page (the main frame) and for a
    // frame inside the page.
    struct Case {
        const char* address;
        bool page;
        bool frame;
    } cases[] = {
        {"https://pay.test/x", true, true},
        {"HTTP://127.0.0.1/", true, true},
        {"about:blank", true, true},
        {"blob:https://pay.test/1", true, true},
        {"data:text/html,x", false, true},
        {"tovra://install-config", false, false},
        {"tovrameta://x", false, false},
        {"mailto:a@a.test", false, false},
        {"qrc:/x.qml", false, false},
        {"file:///etc/passwd", false, false},
        {"javascript:1", false, false},
        {"ftp://a.test/", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        for (const bool mainFrame : {true, false}) {
            QVariant allowed;
            ASSERT_TRUE(QMetaObject::invokeMethod(page(), "mayShow", Q_RETURN_ARG(QVariant, allowed),
                                                  Q_ARG(QVariant, QString::fromUtf8(c.address)),
                                                  Q_ARG(QVariant, mainFrame)));
            EXPECT_EQ(allowed.toBool(), mainFrame ? c.page : c.frame) << c.address << (mainFrame ? " page" : " frame");
        }
    }
}

// A hostile payment page opens windows at every address that is not the
// web's: none opens, none is handed to the desktop, and the view keeps the
// payment page; a window at a web address, opened last, takes its place (so
// the page's windows do reach the view).
TEST_F(PaymentDialogTest, AWindowThePageOpensElsewhereThanTheWebGoesNowhere)
{
    const char* hostile[] = {
        "tovra://install-config?url=https%3A%2F%2Fevil.test%2Fc",
        "tovrameta://x",
        "mailto:a@evil.test",
        "qrc:/Tovra/Pages/Brand/EmbeddedWebPage.qml",
        "data:text/html,<h1>Bank</h1>",
        "file:///etc/passwd",
        "ftp://evil.test/",
    };
    QByteArray script = "<html><body>pay<script>\n";
    for (const char* address : hostile)
        script += "window.open(" + QByteArray("'") + address + "');\n";
    script += "setTimeout(() => window.open('/landing'), 1500);\n</script></body></html>";
    LoopbackHttpServer server;
    server.answer("/pay", {200, script, "text/html; charset=utf-8"});
    server.answer("/landing", {200, "<html><body>landing</body></html>", "text/html; charset=utf-8"});

    // Whatever the browser would hand to the desktop comes here instead.
    HandedOn handedOn;
    const char* schemes[] = {"tovra", "tovrameta", "mailto", "qrc", "data", "file", "ftp"};
    for (const char* scheme : schemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &handedOn, "take");
    const auto unsetHandlers = qScopeGuard([&] {
        for (const char* scheme : schemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    });

    open(server.url(u"/pay"_s));
    ASSERT_TRUE(waitUntil([&] { return page() != nullptr; }, std::chrono::seconds(60)));
    QObject::connect(page(), SIGNAL(urlChanged()), &handedOn, SLOT(noteAddress()));
    handedOn.view = page();

    ASSERT_TRUE(waitUntil([&] { return page()->property("url").toUrl().path() == u"/landing"_s; },
                          std::chrono::seconds(60)))
        << "the page's own window opens; shown: " << handedOn.addresses.join(u' ').toStdString();
    EXPECT_EQ(handedOn.taken, QStringList()) << "nothing went to the desktop";
    for (const QString& address : handedOn.addresses)
        EXPECT_TRUE(address.startsWith(server.baseUrl().toString())) << address.toStdString();
    EXPECT_EQ(QGuiApplication::topLevelWindows().size(), 1) << "no window of its own";
}

TEST_F(PaymentDialogTest, AnAddressThatIsNotWebIsNeitherShownNorOpened)
{
    open(u"javascript:alert(1)"_s);
    EXPECT_TRUE(shows("paymentError"));
    EXPECT_EQ(textOf("errorMessage"), u"支付链接无效，无法打开。"_s);
    EXPECT_FALSE(shows("errorOpen"));
    EXPECT_FALSE(part("paymentOpen")->isEnabled());
    EXPECT_EQ(page(), nullptr) << "no browser page was created";

    // Wide: 960 at most, the window's height clamped, within margins of 28
    // and 24; compact under 720: the window less 16 by the window less 24.
    QQuickItem* dialog = part("paymentSurface")->parentItem();
    ASSERT_TRUE(dialog);
    struct Case {
        int width, height;
        QSizeF size;
    };
    const Case cases[] = {{900, 700, {844, 652}}, {1400, 1000, {960, 760}}, {600, 500, {584, 476}}};
    for (const Case& c : cases) {
        window->resize(c.width, c.height);
        EXPECT_TRUE(waitUntil([&] { return dialog->size() == c.size; }))
            << c.width << "x" << c.height << ": " << dialog->width() << "x" << dialog->height();
    }
}

} // namespace

#include "payment_dialog_browser_test.moc"
