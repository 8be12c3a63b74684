// The pending-order dialog offscreen on its backend against the stand-in
// gateway: the order it shows, the methods while and after they load, the
// choice it ends with (pay with a method, cancel, or none), and answers that
// arrive after it closed.
#include "pages/common/shell_theme_provided.h"
#include "pages/common/test_page_context.h"
#include "pages/tovra/checkout/pending_order_dialog_model.h"
#include "pages/tovra/brand/shell_locale.h"

#include "checkout_fixture.h"
#include "support/dialog_host_scene.h"
#include "support/fake_desktop.h"
#include "support/quick_items.h"
#include "support/test_locale_cell.h"
#include "support/wait_until.h"
#include "views/qml_singleton.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::brand;
using namespace tovra::pages::checkout;
using namespace tovra::test;
using namespace Qt::StringLiterals;
using tovra::fake::FakeAnswer;

namespace {

// Drives the real dialog through its window. A test scripts the gateway's answer for the methods,
// then calls open() or openLoaded(), which build a fresh model from `order` and show the QML on
// it. It then clicks and reads items by name. How the dialog ended is read on two sides: the
// model's result() in C++ and the value the scene got back from the script.
class PendingOrderDialogTest : public CheckoutFixture {
protected:
    void SetUp() override
    {
        CheckoutFixture::SetUp();
        // The locale, the theme and the import path have to be on the engine before open() loads
        // the QML that uses them.
        provideSingleton(engine, locale);
        provideShellTheme(engine);
        engine.addImportPath(u"qrc:/"_s);
        order.tradeNo = u"T2024"_s;
        order.planName = u"年付套餐"_s;
        // The amount is in hundredths: 1990 is shown as ¥19.9, without a trailing zero.
        order.totalAmount = 1990;
    }
    void TearDown() override
    {
        // The dialog holds a bare pointer to the model, so the scene goes first. The model was
        // built on the base's client and session, so the base is torn down last.
        scene.reset();
        model.reset();
        CheckoutFixture::TearDown();
    }

    void open()
    {
        // A test may open several dialogs in turn. Assigning the new model destroys the old one,
        // which the previous dialog still points to, so that dialog has to be gone by then.
        scene.reset();
        model = std::make_unique<PendingOrderDialogModel>(*client, session, order);
        context.adopt(*model);
        const std::optional<QString> failed = scene.make(engine, 800, 700);
        ASSERT_FALSE(failed) << failed->toStdString();
        window = scene.window();
        // As the order flow opens it.
        scene.open(QUrl(u"qrc:/Tovra/Pages/Checkout/PendingOrderDialog.qml"_s),
                   {{u"model"_s, QVariant::fromValue(model.get())}});
        // The item helpers need the title to be in the tree, and clicks need a window that is on
        // show.
        ASSERT_TRUE(waitUntil([&] { return window->isExposed() && part("pendingTitle"); }));
    }
    void openLoaded()
    {
        open();
        // Loading also ends after a failed or malformed answer, so the error cases can use this
        // too. An answer that never comes needs plain open().
        ASSERT_TRUE(waitUntil([&] { return !model->loading(); }));
    }

    QQuickItem* part(const QString& name) const { return findItem(window->contentItem(), name); }
    // False both for an item that is missing and for one that is there but hidden.
    bool shows(const QString& name) const { return part(name) && part(name)->isVisible(); }
    // The item must exist; wait for it first.
    QString textOf(const QString& name) const { return part(name)->property("text").toString(); }
    void click(const QString& name)
    {
        QQuickItem* target = part(name);
        ASSERT_TRUE(target) << name.toStdString();
        // The click goes to the item's middle in scene coordinates, as a real mouse event, so a
        // disabled button does not react to it.
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    }
    bool closed() const { return scene.closed(); }
    // An ending without a result gives an empty map here; to tell that apart, check that
    // scene.result() is valid.
    QVariantMap scriptResult() const { return scene.result().toMap(); }

    StateContainer state;
    // Built on `state`, so it is declared after it, and before the engine that is handed it.
    ShellLocale locale{state, testLocaleCell()};
    QQmlEngine engine;
    // The engine's page context, with the run's frame: messages reach `toasts`.
    TestPageContext context{frame::runFrame(), &engine};
    DialogHostScene scene;
    QQuickWindow* window = nullptr;
    // Declared after the scene, it would be destroyed before it; the resets in TearDown() keep the
    // order the dialog needs.
    std::unique_ptr<PendingOrderDialogModel> model;
    GatewayOrder order;
};

TEST_F(PendingOrderDialogTest, PaysWithTheChosenMethod)
{
    // The delay leaves time to check the loading state before the methods arrive.
    answerMethodsAfter(150);
    open();
    EXPECT_EQ(textOf(u"pendingTitle"_s), u"发现待处理订单"_s);
    EXPECT_EQ(textOf(u"pendingPlan"_s), u"年付套餐"_s);
    EXPECT_EQ(textOf(u"pendingTrade"_s), u"订单号：T2024"_s);
    EXPECT_EQ(textOf(u"pendingAmount"_s), u"¥19.9"_s);
    // The window is 800 wide, so it is the dialog's own cap that holds here.
    EXPECT_EQ(part(u"pendingSurface"_s)->width(), 560) << "at most 560 wide";

    // While the methods load: a spinner, no paying, cancelling allowed.
    EXPECT_TRUE(shows(u"pendingSpinner"_s));
    EXPECT_FALSE(part(u"pendingPay"_s)->isEnabled());
    EXPECT_TRUE(part(u"pendingCancel"_s)->isEnabled());

    // Item names count rows from 0 while ids come from the gateway: row 1 has the id "2".
    ASSERT_TRUE(waitUntil([&] { return shows(u"pendingMethod1"_s); }));
    EXPECT_FALSE(shows(u"pendingSpinner"_s));
    EXPECT_TRUE(part(u"pendingMethod0"_s)->property("selected").toBool()) << "the first method is chosen";
    EXPECT_EQ(part(u"pendingMethod1"_s)->property("method").toMap().value(u"icon"_s), u"credit_card"_s);

    click(u"pendingMethod1"_s);
    click(u"pendingMethod1"_s); // choosing it again keeps it
    EXPECT_EQ(model->selectedMethodId(), u"2"_s);
    EXPECT_FALSE(part(u"pendingMethod0"_s)->property("selected").toBool());

    click(u"pendingPay"_s);
    ASSERT_TRUE(waitUntil([&] { return closed(); }));
    EXPECT_EQ(model->result(), (PendingOrderResult{PendingOrderActionType::pay, u"2"_s}));
    EXPECT_EQ(scriptResult().value(u"action"_s), u"pay"_s);
    EXPECT_EQ(scriptResult().value(u"methodId"_s), u"2"_s);
    EXPECT_TRUE(toasts.shown.isEmpty());
    EXPECT_EQ(gateway(0).count(methodsPath), 1) << "the methods load once";
}

TEST_F(PendingOrderDialogTest, CancelAndCloseEndItDifferently)
{
    // Cancelling works while the methods still load.
    gateway(0).setOperationAnswer(methodsPath, FakeAnswer::never());
    open();
    click(u"pendingCancel"_s);
    ASSERT_TRUE(waitUntil([&] { return closed(); }));
    // Cancelling is a result of its own, unlike closing, which leaves none.
    EXPECT_EQ(model->result(), PendingOrderResult::cancelled);
    EXPECT_EQ(scriptResult().value(u"action"_s), u"cancel"_s);

    // The close icon and Escape end it without a result.
    gateway(0).setData(methodsPath, R"({"methods":[]})");
    openLoaded();
    click(u"pendingClose"_s);
    ASSERT_TRUE(waitUntil([&] { return closed(); }));
    EXPECT_EQ(model->result(), std::nullopt);
    EXPECT_FALSE(scene.result().isValid());

    openLoaded();
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return closed(); }));
    // The model counts as done even though no choice was made.
    EXPECT_TRUE(model->done());
    EXPECT_EQ(model->result(), std::nullopt);
}

TEST_F(PendingOrderDialogTest, WithoutMethodsPayingGoesOnWithoutOne)
{
    struct Case {
        const char* what;
        FakeAnswer answer;
        std::optional<double> total;
    };
    const Case cases[] = {
        {"a failed load", FakeAnswer::with(500, R"({"ok":false,"error":{"code":"X","message":"维护中"}})"), 1990},
        {"a malformed answer", FakeAnswer::with(200, R"({"ok":true,"data":{"methods":"nope"}})"), 1990},
        {"no methods, free order", FakeAnswer::with(200, R"({"ok":true,"data":{"methods":[]}})"), 0},
        {"no methods, no amount", FakeAnswer::with(200, R"({"ok":true,"data":{"methods":[]}})"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gateway(0).setOperationAnswer(methodsPath, c.answer);
        // Set before opening, because the model is given the order when it is built.
        order.totalAmount = c.total;
        openLoaded();
        EXPECT_FALSE(shows(u"pendingMethods"_s));
        EXPECT_TRUE(part(u"pendingPay"_s)->isEnabled());
        click(u"pendingPay"_s);
        ASSERT_TRUE(waitUntil([&] { return closed(); }));
        EXPECT_EQ(model->result(), (PendingOrderResult{PendingOrderActionType::pay, std::nullopt}));
        EXPECT_TRUE(toasts.shown.isEmpty()) << "no message: the order flow answers a missing method";
    }
}

TEST_F(PendingOrderDialogTest, AnOrderWithoutNameOrNumberAndLateAnswers)
{
    // Drops the values from SetUp() so that the fallback texts show.
    order = GatewayOrder{};
    FakeAnswer slow =
        FakeAnswer::with(200, R"({"ok":true,"data":{"methods":[{"id":"1","name":"支付宝","payment":"alipay"}]}})");
    slow.delayMs = 200;
    gateway(0).setOperationAnswer(methodsPath, slow);
    open();
    EXPECT_EQ(textOf(u"pendingPlan"_s), u"待付款订单"_s);
    EXPECT_EQ(textOf(u"pendingTrade"_s), u"订单号：--"_s);

    // Closed before the methods arrive: they are dropped.
    click(u"pendingClose"_s);
    ASSERT_TRUE(waitUntil([&] { return closed(); }));
    // The answer leaves the gateway 200 ms after the request; nothing tells
    // when it has been dropped, so the test gives it time to arrive.
    ASSERT_TRUE(waitUntil([&] { return gateway(0).count(methodsPath) == 1; }));
    QTest::qWait(400);
    // Had the late answer been applied, one method would be listed and loading would have ended.
    // The fixture owns the model, so it can still be read after the dialog closed.
    EXPECT_TRUE(model->methods().isEmpty());
    EXPECT_TRUE(model->loading());
}

} // namespace
