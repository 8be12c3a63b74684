// Buying through the shell's own screens, offscreen, on the stand-in store:
// the store's buy opens the checkout page over the window, its button
// creates the order and opens the payment dialog, which closes itself once
// the service reports the order paid; an unpaid order makes the next buy
// show the pending-order dialog; going back creates nothing.
#include "pages/shell/shell_view_fixture.h"

#include "fake_store.h"
#include "pages/tovra/checkout/order_flow.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::checkout;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

class BuyingViewTest : public ShellViewFixture {
protected:
    void SetUp() override
    {
        ShellViewFixture::SetUp();
        store.serveOn(gateway(0));
        store.setPlans({{u"7"_s, u"Pro"_s, 100, {{u"month_price"_s, 1500}}}});
        store.setPaymentPage(u"http://127.0.0.1:9/"_s);
        gateway(0).setData("/client/store/plans", R"({"plans":[{"id":7,"name":"Pro","monthPrice":1500}]})");
        gateway(0).setData("/client/store/payment-methods",
                           R"({"methods":[{"id":"1","name":"支付宝","payment":"alipay"}]})");
        gateway(0).setData("/client/account",
                           R"({"email":"acc@b.c","transferEnable":100,"planId":7,"planName":"Pro"})");
        presentDialogs(dialogs);
        storeSession(3600);
        load();
        ASSERT_TRUE(waitUntil([&] { return current() == u"frame"_s && shown->accountState()->current(); }));
        // No browser in this binary: the dialog shows its pane instead.
        auto* flow = root->property("orderFlow").value<OrderFlow*>();
        ASSERT_TRUE(flow);
        EXPECT_EQ(shown->orderActions(), flow);
        flow->setBrowserAvailable(false);
        shown->selectPage(1);
    }

    // Presses a visible, enabled item of the window, dialogs included.
    void press(const char* name)
    {
        QQuickItem* item = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            item = windowItem(QString::fromLatin1(name));
            return item && item->isVisible() && item->isEnabled();
        })) << name;
        clickItem(item);
    }
    // The state of the payment dialog shown (the dialog holds it).
    PaymentWebDialogState* shownPayment() const
    {
        for (QObject* o = windowItem(u"paymentSurface"_s); o; o = o->parent())
            if (auto* state = o->property("payment").value<PaymentWebDialogState*>())
                return state;
        return nullptr;
    }
    bool showing(const char* name) const
    {
        QQuickItem* item = windowItem(QString::fromLatin1(name));
        return item && item->isVisible();
    }

    fake::FakeStore store;
    FakeDialogPresenter dialogs;
};

TEST_F(BuyingViewTest, BuyingOpensCheckoutThenPaymentWhichClosesOncePaid)
{
    press("buyButton");
    ASSERT_TRUE(waitUntil([&] { return showing("checkoutPage"); }));
    press("methodTile0");
    press("payButton");
    ASSERT_TRUE(waitUntil([&] { return showing("paymentSurface"); }));
    EXPECT_TRUE(waitUntil([&] { return !showing("checkoutPage"); }));
    QPointer<PaymentWebDialogState> payment = shownPayment();
    ASSERT_TRUE(payment);
    EXPECT_EQ(payment->paymentUrl(), store.paymentAddress(store.orders().last().tradeNo));
    EXPECT_TRUE(shown->orderBusy());

    store.completeAll();
    payment->checkStatus(true);
    ASSERT_TRUE(waitUntil([&] { return !showing("paymentSurface"); }));
    ASSERT_TRUE(waitUntil([&] { return toasts.shown.contains(u"支付完成，套餐信息已刷新"_s); }));
    ASSERT_TRUE(waitUntil([&] { return !shown->orderBusy(); }));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(BuyingViewTest, AnUnpaidOrderShowsThePendingDialogAndBackCreatesNothing)
{
    press("buyButton");
    ASSERT_TRUE(waitUntil([&] { return showing("checkoutPage"); }));
    QQuickItem* page = windowItem(u"checkoutPage"_s);
    QTest::keyClick(page->window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !showing("checkoutPage"); }));
    ASSERT_TRUE(waitUntil([&] { return !shown->orderBusy(); }));
    EXPECT_EQ(gateway(0).count("/client/store/order"), 0);

    // An order left unpaid: the service refuses the next one.
    runTask(client->createOrder(*shown->session()->current(), QString(), u"month_price"_s, u"7"_s));
    press("buyButton");
    ASSERT_TRUE(waitUntil([&] { return showing("checkoutPage"); }));
    press("methodTile0");
    press("payButton");
    ASSERT_TRUE(waitUntil([&] { return showing("pendingSurface"); }));
    press("pendingClose");
    ASSERT_TRUE(waitUntil([&] { return !showing("pendingSurface"); }));
    ASSERT_TRUE(waitUntil([&] { return !shown->orderBusy(); }));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(store.orders().size(), 1);
}

} // namespace
