// Buying on the stand-in store: the checkout page's request becomes an order
// that is checked out and paid in the payment dialog, or confirmed without
// one when the service settled it or it costs nothing; the background watch after an early
// close; the pending-order refusal; one purchase at a time; the early start
// of the next period; and where a payment address may stand in an answer.
#include "pages/account/shell_store_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::checkout;
using namespace tovra::test;
using namespace Qt::StringLiterals;
using tovra::fake::FakeAnswer;
using tovra::fake::PaymentAddressAt;

namespace {

class OrderFlowTest : public ShellStoreFixture {
protected:
    void signInWithPlans()
    {
        signIn();
        runTask(flow()->loadPlans());
        ASSERT_EQ(state->planList().size(), 2);
    }

    // Buys the plan: the checkout page is confirmed with the first method
    // (when the service offers any) and the coupon.
    void buy(const QString& planId, const QString& coupon = {})
    {
        const int before = pages.size();
        flow()->buy(QVariantMap{{u"id"_s, planId}});
        ASSERT_TRUE(waitUntil([&] { return pages.size() == before + 1; }));
        CheckoutPageModel* page = pages.last();
        page->start();
        ASSERT_TRUE(waitUntil([&] { return !page->loadingMethods(); }));
        page->setCouponText(coupon);
        page->submit();
    }
    void waitEnded(QSignalSpy& ended, int count = 1)
    {
        ASSERT_TRUE(waitUntil([&] { return ended.size() >= count; }));
    }
};

TEST_F(OrderFlowTest, AnOrderWithoutPaymentPageIsPaidWhenSettledOrFree)
{
    struct Case {
        const char* name;
        QString plan;
        bool settleFree;
        std::optional<int> checkoutType;
        QString title;
        QString body;
        int watches;
    };
    const Case cases[] = {
        {"free, settled", u"8"_s, true, std::nullopt, u"支付成功"_s, u"支付完成，套餐信息已刷新"_s, 0},
        // Nothing to pay and no page to pay on: paid, with what the refresh found.
        {"free, not settled", u"8"_s, false, std::nullopt, u"支付成功"_s, u"支付完成，套餐信息已刷新"_s, 0},
        {"to pay, not settled", u"7"_s, false, std::nullopt, u"待付款"_s, u"订单号：%1，请在支付页完成付款。"_s, 1},
        {"settled by the service", u"7"_s, true, -1, u"支付成功"_s, u"支付完成，套餐信息已刷新"_s, 0},
    };
    signInWithPlans();
    store.setPaymentAddressAt(PaymentAddressAt::nowhere);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.setSettleFreeOrders(c.settleFree);
        store.setCheckoutType(c.checkoutType);
        store.setRefuseWhilePending(false);
        dialogs.shown.clear();
        QSignalSpy ended(flow(), &OrderFlow::ended);
        buy(c.plan);
        waitEnded(ended);
        const QString tradeNo = store.orders().last().tradeNo;
        ASSERT_EQ(titles(), QStringList{c.title});
        EXPECT_EQ(dialogs.shown[0].body, c.body.contains(u"%1"_s) ? c.body.arg(tradeNo) : c.body);
        EXPECT_EQ(flow()->watches(), c.watches);
        EXPECT_FALSE(state->orderBusy());
        if (c.watches > 0) {
            // The watch sees the service flip the order and says so once.
            toasts.shown.clear();
            store.complete(tradeNo);
            ASSERT_TRUE(waitUntil([&] { return flow()->watches() == 0; }));
            EXPECT_EQ(toasts.shown, QStringList{u"支付完成，套餐信息已刷新"_s});
        }
    }
    // The order went out with the plan, the period and, for the paid plan,
    // the method.
    EXPECT_EQ(lastBody("/client/store/order/checkout").value(u"method"_s).toString(), u"1"_s);
}

TEST_F(OrderFlowTest, ThePaymentPageIsFoundWhereverTheAnswerPutsItAndAPaidOrderClosesIt)
{
    struct Case {
        const char* name;
        PaymentAddressAt at;
        bool onCreatedOrder;
    };
    const Case cases[] = {
        {"paymentUrl", PaymentAddressAt::paymentUrl, false},
        {"nested in checkoutData", PaymentAddressAt::checkoutData, false},
        {"only on the created order", PaymentAddressAt::nowhere, true},
    };
    signInWithPlans();
    store.setPaymentPage(u"http://127.0.0.1:9/"_s);
    store.setRefuseWhilePending(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.setPaymentAddressAt(c.at);
        store.setCreatedOrderAddress(c.onCreatedOrder ? u"https://pay.example/created"_s : QString());
        toasts.shown.clear();
        QSignalSpy ended(flow(), &OrderFlow::ended);
        const int before = payments.size();
        buy(u"7"_s, u"SAVE"_s);
        ASSERT_TRUE(waitUntil([&] { return payments.size() == before + 1; }));
        PaymentWebDialogState* payment = payments.last();
        const QString tradeNo = store.orders().last().tradeNo;
        EXPECT_EQ(payment->paymentUrl(),
                  c.onCreatedOrder ? u"https://pay.example/created"_s : store.paymentAddress(tradeNo));
        // Busy while the payment dialog is open.
        EXPECT_TRUE(state->orderBusy());
        // Not paid yet: the dialog stays through its checks.
        waitUntil([] { return false; }, std::chrono::milliseconds(300));
        EXPECT_FALSE(payment->completed());
        EXPECT_EQ(ended.size(), 0);
        store.complete(tradeNo);
        payment->checkStatus(true);
        waitEnded(ended);
        EXPECT_EQ(toasts.shown, QStringList{u"支付完成，套餐信息已刷新"_s});
        EXPECT_FALSE(state->orderBusy());
        EXPECT_EQ(flow()->watches(), 0);
        EXPECT_EQ(lastBody("/client/store/order").value(u"couponCode"_s).toString(), u"SAVE"_s);
        EXPECT_EQ(store.order(tradeNo)->totalAmount, 1350);
    }
}

TEST_F(OrderFlowTest, APaymentDialogClosedEarlyLeavesAWatchThatEndsWithTheSession)
{
    signInWithPlans();
    store.setPaymentPage(u"http://127.0.0.1:9/"_s);
    store.setRefuseWhilePending(false);
    QSignalSpy ended(flow(), &OrderFlow::ended);
    buy(u"7"_s);
    ASSERT_TRUE(waitUntil([&] { return payments.size() == 1; }));
    payments.last()->dismiss();
    waitEnded(ended);
    EXPECT_EQ(flow()->watches(), 1);
    EXPECT_TRUE(toasts.shown.isEmpty());
    // A sign-out ends the watch at its next round, without a toast.
    runTask(state->session()->clearSession());
    ASSERT_TRUE(waitUntil([&] { return flow()->watches() == 0; }));
    store.completeAll();
    waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(toasts.shown.isEmpty());
}

TEST_F(OrderFlowTest, ARefusalForAPendingOrderOpensIt)
{
    signInWithPlans();
    store.setPaymentAddressAt(PaymentAddressAt::nowhere);
    store.setSettleFreeOrders(false);
    QSignalSpy ended(flow(), &OrderFlow::ended);
    buy(u"8"_s);
    waitEnded(ended);
    const QString unpaid = store.orders().last().tradeNo;

    // Refused: the unpaid order is shown; cancelling it there cancels it.
    dialogs.shown.clear();
    buy(u"7"_s);
    ASSERT_TRUE(waitUntil([&] { return pendings.size() == 1; }));
    EXPECT_EQ(pendings.last()->tradeNo(), unpaid);
    pendings.last()->cancelOrder();
    waitEnded(ended, 2);
    EXPECT_EQ(store.order(unpaid)->status, u"2"_s);
    EXPECT_TRUE(titles().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return toasts.shown.contains(u"订单已取消"_s); }));

    // A refusal that speaks of a pending order while none is unpaid: the
    // failure message.
    gateway(0).setOperationAnswer("/client/store/order", refusal(400, "BUSINESS_ERROR", "You have a PENDING order"));
    buy(u"7"_s);
    waitEnded(ended, 3);
    EXPECT_EQ(titles(), QStringList{u"下单失败"_s});
    EXPECT_EQ(pendings.size(), 1);
}

TEST_F(OrderFlowTest, OnePurchaseAtATime)
{
    signInWithPlans();
    flow()->buy(QVariantMap{{u"id"_s, u"7"_s}});
    ASSERT_TRUE(waitUntil([&] { return pages.size() == 1; }));
    // While the checkout page is open, and while an order runs.
    flow()->buy(QVariantMap{{u"id"_s, u"8"_s}});
    flow()->startNewPeriod();
    EXPECT_EQ(toasts.shown, (QStringList{u"订单处理中，请稍候"_s, u"订单处理中，请稍候"_s}));
    EXPECT_EQ(pages.size(), 1);
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // Going back creates nothing and leaves nothing busy.
    QSignalSpy ended(flow(), &OrderFlow::ended);
    pages.last()->back();
    waitEnded(ended);
    EXPECT_EQ(gateway(0).count("/client/store/order"), 0);
    EXPECT_FALSE(state->orderBusy());

    state->storeData()->setOrderBusy(true);
    toasts.shown.clear();
    runTask(flow()->createOrder(state->planList().first()));
    runTask(flow()->openNewPeriod());
    EXPECT_EQ(toasts.shown.size(), 2);
    EXPECT_EQ(pages.size(), 1);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(OrderFlowTest, TheResetPackAndPlansWithoutPeriods)
{
    signInWithPlans();
    // The account's own plan (Pro) has a reset pack: it alone is offered.
    flow()->buyResetPack(QVariant());
    ASSERT_TRUE(waitUntil([&] { return pages.size() == 1; }));
    EXPECT_TRUE(pages.last()->resetPack());
    EXPECT_EQ(pages.last()->periods().size(), 1);
    QSignalSpy ended(flow(), &OrderFlow::ended);
    pages.last()->back();
    ASSERT_TRUE(waitUntil([&] { return ended.size() == 1; }));

    runTask(flow()->buyResetTraffic(state->planList().last()));
    EXPECT_EQ(toasts.shown.last(), u"当前套餐暂不支持重置流量包"_s);
    GatewayPlan none;
    none.id = u"9"_s;
    runTask(flow()->createOrder(none));
    EXPECT_EQ(toasts.shown.last(), u"这个套餐暂无可购买周期"_s);
    EXPECT_EQ(pages.size(), 1);
}

TEST_F(OrderFlowTest, TheNextPeriodStartsEarlyOnlyOnceConfirmed)
{
    signIn();
    struct Case {
        const char* name;
        std::optional<QVariant> answer;
        int requests;
    };
    const Case cases[] = {
        {"dismissed", std::nullopt, 0},
        {"取消", QVariant(false), 0},
        {"确认开启", QVariant(true), 1},
    };
    // The confirmation is the shell's own dialog on its frame, not the
    // common message dialog.
    const QUrl confirmation(u"qrc:/Tovra/Pages/Checkout/NewPeriodDialog.qml"_s);
    std::optional<QVariant> answer;
    screens.answer = [&](const FakeDialogHost::Shown& d) -> std::optional<std::optional<QVariant>> {
        if (d.url == confirmation)
            return answer;
        return std::nullopt;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        dialogs.shown.clear();
        screens.shown.clear();
        const int before = gateway(0).count("/client/account/new-period");
        runTask(flow()->openNewPeriod());
        ASSERT_EQ(screens.shown.size(), 1);
        EXPECT_EQ(screens.shown[0].url, confirmation);
        EXPECT_TRUE(dialogs.shown.isEmpty()) << titles().join(u'|').toStdString();
        EXPECT_EQ(gateway(0).count("/client/account/new-period") - before, c.requests);
        EXPECT_FALSE(state->orderBusy());
    }
    EXPECT_TRUE(toasts.shown.contains(u"已提前开启新周期"_s));

    store.refuseNewPeriod(u"You have not used up your traffic"_s);
    dialogs.shown.clear();
    toasts.shown.clear();
    const int before = gateway(0).count("/client/account/new-period");
    runTask(flow()->openNewPeriod());
    EXPECT_EQ(gateway(0).count("/client/account/new-period"), before + 1);
    EXPECT_TRUE(toasts.shown.isEmpty()) << toasts.shown.join(u'|').toStdString();
    EXPECT_EQ(titles(), QStringList{u"提前开启失败"_s});
}

TEST(OrderFlowTexts, PaymentAddressesAndPendingRefusals)
{
    struct Case {
        const char* name;
        const char* payload;
        std::optional<QString> url;
    };
    const Case cases[] = {
        {"text", R"("https://pay.example/x")", u"https://pay.example/x"_s},
        {"unknown key, other scheme; link trimmed",
         R"({"data":{"weird":"tovra://pay","link":"  HTTPS://Pay.example/a?x=1  "}})", u"HTTPS://Pay.example/a?x=1"_s},
        {"known key first", R"({"z":"https://late.example/","payUrl":"https://first.example/"})",
         u"https://first.example/"_s},
        {"no host", R"({"url":"https:/only/path"})", std::nullopt},
        {"list of objects", R"([{"qr":1},{"href":"http://127.0.0.1:8/p"}])", u"http://127.0.0.1:8/p"_s},
        {"numbers and flags", R"([1,true,null])", std::nullopt},
        {"javascript", R"j({"url":"javascript:alert(1)"})j", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(paymentUrlFromPayload(Json::parse(c.payload)), c.url);
    }
    // Deeper than any answer needs: not searched, and no crash.
    Json deep = "https://deep.example/";
    for (int i = 0; i < 1000; ++i)
        deep = Json::array({std::move(deep)});
    EXPECT_EQ(paymentUrlFromPayload(deep), std::nullopt);
    // A chain of known keys with no address at its end is searched once
    // (searched twice per level, it would take 2^32 steps and hang).
    Json chain = Json::object();
    for (int i = 0; i < 40; ++i)
        chain = Json{{"url", std::move(chain)}, {"n", i}};
    EXPECT_EQ(paymentUrlFromPayload(chain), std::nullopt);

    for (const char* text : {"您有未支付的订单", "Unpaid order exists", "a PENDING one", "订单开通中"})
        EXPECT_TRUE(isPendingOrderText(QString::fromUtf8(text))) << text;
    for (const char* text : {"余额不足", "coupon expired", ""})
        EXPECT_FALSE(isPendingOrderText(QString::fromUtf8(text))) << text;
}

} // namespace
