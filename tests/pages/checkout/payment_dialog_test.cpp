// The payment dialog's logic: which addresses are the provider's return
// page, the texts for failures, and the dialog state's answers to the
// browser, the status checks and the user, with every timer (error wait,
// 5 s status interval, close delay) fired by the test.
#include "pages/tovra/checkout/payment_return.h"
#include "pages/tovra/checkout/payment_web_dialog_state.h"

#include "gateway/gateway_exception.h"
#include "support/wait_until.h"

#include <QFuture>
#include <QGuiApplication>
#include <QClipboard>
#include <QPromise>
#include <QSignalSpy>

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

#include <deque>

using namespace tovra;
using namespace tovra::pages::brand;
using namespace tovra::pages::checkout;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

TEST(PaymentReturn, SafeUrlDecode)
{
    const std::pair<QString, QString> cases[] = {
        {u""_s, u""_s},
        {u"plain"_s, u"plain"_s},
        {u"%E4%BD%A0%20ok"_s, u"你 ok"_s},
        {u"a+b"_s, u"a+b"_s},          // a plus stays a plus
        {u"100%"_s, u"100%"_s},        // a cut escape: the text itself
        {u"%zz%41"_s, u"%zz%41"_s},    // a malformed escape: the text itself
        {u"%E4%BD"_s, u"%E4%BD"_s},    // bytes that are not UTF-8: the text itself
        {u"%C0%AF"_s, u"%C0%AF"_s},    // an overlong form is not UTF-8
        {u"%2541"_s, u"%41"_s},        // decoded once only
        {u"已%E4%BD%A0"_s, u"已你"_s}, // text around escapes is kept
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(safeUrlDecode(in), out) << in.toStdString();
    EXPECT_EQ(paymentReturnComparable(u"  HTTPS://Shop.Example.com/%E4%BD%A0  "_s), u"https://shop.example.com/你"_s);
}

TEST(PaymentReturn, RecognisesTheProvidersWayBack)
{
    const QString returning = u"https://pay.example.com/checkout?order=T123&"
                              u"return_url=https%3A%2F%2Fshop.example.com%2Fuser%2Forder%3Fid%3D1"_s;
    const QString toFragment = u"https://pay.example.com/checkout?returnUrl=https://shop.example.com/%23/order/T123"_s;
    const QString toRoot = u"https://pay.example.com/checkout?redirect_url=https%3A%2F%2Fshop.example.com%2F"_s;
    const QString twice = u"https://pay.example.com/c?callback_url=https%253A%252F%252Fback.example.com%252Fdone"_s;
    const QString plain = u"https://pay.example.com/checkout?id=1"_s;
    const QString huge = u"https://shop.example.com/user/order?id=1&pad="_s + QString(20000, u'a');
    struct Case {
        QString address;
        QString payment;
        std::optional<QString> tradeNo;
        bool isReturn;
    };
    const Case cases[] = {
        // The payment page itself, also as the browser writes it, is never one.
        {returning, returning, u"T123"_s, false},
        {u"  "_s + returning + u" "_s, returning, u"T123"_s, false},
        {u"https://pay.example.com/a b/payment/return"_s, u"https://pay.example.com/a b/payment/return"_s, {}, false},
        {u"https://pay.example.com/a%20b/payment/return"_s, u"https://pay.example.com/a b/payment/return"_s, {}, false},
        {u""_s, returning, u"T123"_s, false},
        // The return address named in the payment address's query, decoded.
        {u"https://shop.example.com/user/order?id=1"_s, returning, u"T999"_s, true},
        {u"https://SHOP.example.com/user/order?id=1&paid=yes"_s, returning, u"T999"_s, true},
        {u"https://back.example.com/done?ok=1"_s, twice, {}, true},
        // ...or its path and fragment, on whatever host the provider uses.
        {u"https://m.shop.example.com/#/order/T123?paid=1"_s, toFragment, {}, true},
        {u"https://shop.example.com/#/orders"_s, toFragment, {}, false},
        // A return address at the root of its host: that address is a
        // return, the provider's other pages are not.
        {u"https://shop.example.com/"_s, toRoot, {}, true},
        {u"https://pay.example.com/step/2"_s, toRoot, {}, false},
        // Only http and https.
        {u"javascript:location='https://shop.example.com/user/order?id=1'"_s, returning, {}, false},
        {u"ftp://shop.example.com/user/order?id=1"_s, returning, {}, false},
        {u"data:text/html,payment/return"_s, plain, {}, false},
        {u"http://[::1/payment/return"_s, plain, {}, false},
        // A payment-return page: without a trade number any such page ...
        {u"https://pay.example.com/Payment/Return"_s, plain, {}, true},
        {u"https://pay.example.com/payment/return"_s, plain, u""_s, true},
        // ... with one, only a page that carries it (path, fragment or query).
        {u"https://pay.example.com/payment/return"_s, plain, u"T123"_s, false},
        {u"https://pay.example.com/payment/return?trade_no=t123"_s, plain, u"T123"_s, true},
        {u"https://pay.example.com/payment/return/T123"_s, plain, u"T123"_s, true},
        {u"https://pay.example.com/payment?x=return"_s, plain, {}, false},
        // Order pages carrying the trade number.
        {u"https://shop.example.com/?trade_no=T123#/order"_s, plain, u"T123"_s, true},
        {u"https://shop.example.com/user/order/T123"_s, plain, u"T123"_s, true},
        {u"https://shop.example.com/pay/return?no=T123"_s, plain, u"T123"_s, true},
        {u"https://shop.example.com/user/order/T124"_s, plain, u"T123"_s, false},
        {u"https://shop.example.com/user/orders?no=T123"_s, plain, u"T123"_s, false},
        // Malformed escapes are compared as written.
        {u"https://pay.example.com/%E4%BD/payment/return"_s, plain, {}, true},
        // Oversized addresses are not read.
        {huge, returning, {}, false},
        {u"https://shop.example.com/user/order?id=1"_s, returning + u"&pad="_s + QString(20000, u'a'), {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPaymentReturnUrl(c.address, c.payment, c.tradeNo), c.isReturn)
            << c.address.left(120).toStdString() << " for " << c.payment.left(120).toStdString();
}

TEST(PaymentReturn, FailureTexts)
{
    EXPECT_EQ(windowsPaymentWebViewInitError(u" 0x80070002 WebView2 runtime not found "_s),
              u"内嵌支付组件初始化失败，请安装或修复 Microsoft Edge WebView2 Runtime 后重试。"_s);
    EXPECT_EQ(windowsPaymentWebViewInitError(u"out of memory"_s), u"内嵌支付组件初始化失败，请稍后重试。"_s);
    const QString unreachable = u"支付通道暂时无法连接，请稍后重试或联系客服。"_s;
    const std::pair<WebErrorStatus, QString> cases[] = {
        {WebErrorStatus::ServerUnreachable, unreachable},
        {WebErrorStatus::Disconnected, unreachable},
        {WebErrorStatus::CannotConnect, unreachable},
        {WebErrorStatus::Timeout, u"支付页面连接超时，请稍后重试。"_s},
        {WebErrorStatus::HostNameNotResolved, u"支付域名解析失败，请检查网络后重试。"_s},
        {WebErrorStatus::Unknown, u"支付页面加载异常，请刷新或稍后重试。"_s},
    };
    for (const auto& [status, text] : cases)
        EXPECT_EQ(paymentLoadErrorText(status), text) << int(status);
}

// Timers the test fires by hand, in the order the state makes them: the
// error wait, the status interval, the close delay. They belong to the state
// made last.
struct ManualTimers {
    struct Timer final : OneShotTimer {
        std::function<void()>* slot;
        std::chrono::milliseconds* delay;
        void start(std::chrono::milliseconds d, std::function<void()> onTimeout) override
        {
            *slot = std::move(onTimeout);
            *delay = d;
        }
        void stop() override { *slot = nullptr; }
    };
    std::array<std::function<void()>, 3> slots;
    std::array<std::chrono::milliseconds, 3> delays{};
    int made = 0;

    PaymentWebDialogState::TimerFactory factory()
    {
        return [this] {
            auto timer = std::make_unique<Timer>();
            timer->slot = &slots.at(made % 3);
            timer->delay = &delays.at(made % 3);
            ++made;
            return timer;
        };
    }
    bool running(int which) const { return bool(slots.at(which)); }
    void fire(int which)
    {
        ASSERT_TRUE(running(which)) << "timer " << which << " is not running";
        std::function<void()> callback = std::exchange(slots.at(which), nullptr);
        callback();
    }
};
constexpr int errorWait = 0, statusInterval = 1, closeDelay = 2;

// The service's answers to the status checks, given by the test one by one.
struct Service {
    std::deque<QPromise<bool>> pending;
    int asked = 0;

    PaymentWebDialogState::StatusCheck check()
    {
        return [this]() -> QCoro::Task<bool> {
            ++asked;
            pending.emplace_back();
            pending.back().start();
            QFuture<bool> answer = pending.back().future();
            const bool paid = co_await answer;
            co_return paid;
        };
    }
    void answer(bool paid)
    {
        ASSERT_FALSE(pending.empty());
        QPromise<bool> promise = std::move(pending.front());
        pending.pop_front();
        promise.addResult(paid);
        promise.finish();
        QCoreApplication::processEvents();
    }
    void fail(const GatewayException& error)
    {
        ASSERT_FALSE(pending.empty());
        QPromise<bool> promise = std::move(pending.front());
        pending.pop_front();
        promise.setException(std::make_exception_ptr(error));
        promise.finish();
        QCoreApplication::processEvents();
    }
};

struct PaymentStateTest : testing::Test {
    ManualTimers timers;
    Service service;
    const QString url = u"https://pay.example.com/checkout?order=T123"_s;

    std::unique_ptr<PaymentWebDialogState> make(GatewayOrder order = order123(), std::optional<QString> address = {},
                                                bool browser = true)
    {
        return std::make_unique<PaymentWebDialogState>(std::move(order), address.value_or(url), service.check(),
                                                       browser, timers.factory());
    }
    static GatewayOrder order123()
    {
        GatewayOrder order;
        order.tradeNo = u"T123"_s;
        order.planName = u"月付套餐"_s;
        order.totalAmount = 1990;
        return order;
    }
    // Lets answers that have arrived reach the state.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

const QString initialStatus = u"支付完成后客户端会自动刷新套餐，也可以手动刷新状态。"_s;
const QString refreshing = u"正在刷新订单状态..."_s;

TEST_F(PaymentStateTest, TheHeaderNamesTheOrder)
{
    auto state = make();
    EXPECT_EQ(state->title(), u"月付套餐"_s);
    EXPECT_EQ(state->orderLine(), u"订单号 T123 · ¥19.9"_s);
    EXPECT_EQ(state->statusText(), initialStatus);
    EXPECT_EQ(state->progress(), 0);

    GatewayOrder bare;
    bare.planName = u""_s;
    auto unnamed = make(bare);
    EXPECT_EQ(unnamed->title(), u"订单支付"_s);
    EXPECT_EQ(unnamed->orderLine(), u"订单号 -- · --"_s);
}

TEST_F(PaymentStateTest, ChecksEveryIntervalOneAtATime)
{
    auto state = make();
    ASSERT_TRUE(timers.running(statusInterval)) << "checks run from the start";
    EXPECT_EQ(timers.delays[statusInterval], std::chrono::milliseconds(5000));
    EXPECT_EQ(service.asked, 0);

    timers.fire(statusInterval);
    EXPECT_EQ(service.asked, 1);
    EXPECT_TRUE(state->checking());
    EXPECT_FALSE(state->manualChecking());
    EXPECT_EQ(state->statusText(), initialStatus) << "an automatic check says nothing";
    ASSERT_TRUE(timers.running(statusInterval));

    // A tick and a manual request while a check is in flight ask nothing more;
    // the manual request only says that it refreshes.
    timers.fire(statusInterval);
    state->checkStatus(true);
    EXPECT_EQ(service.asked, 1);
    EXPECT_EQ(state->statusText(), refreshing);
    EXPECT_FALSE(state->manualChecking());

    service.answer(false);
    settle();
    EXPECT_FALSE(state->checking());
    EXPECT_EQ(state->statusText(), refreshing) << "an automatic 'not paid' leaves the text";

    state->checkStatus(true);
    EXPECT_EQ(service.asked, 2);
    EXPECT_TRUE(state->manualChecking());
    service.answer(false);
    settle();
    EXPECT_EQ(state->statusText(), u"订单仍在等待支付确认，请完成付款后再刷新。"_s);
    EXPECT_FALSE(state->manualChecking());

    // Failures: the friendly text when asked for, a calm one otherwise.
    state->checkStatus(true);
    service.fail(GatewayException(u"网络连接失败"_s));
    settle();
    EXPECT_FALSE(state->statusText().isEmpty());
    EXPECT_NE(state->statusText(), refreshing);
    EXPECT_FALSE(state->checking());
    timers.fire(statusInterval);
    service.fail(GatewayException(u"网络连接失败"_s));
    settle();
    EXPECT_EQ(state->statusText(), u"订单状态暂时刷新失败，稍后会继续自动检查。"_s);
    EXPECT_TRUE(timers.running(statusInterval)) << "checks go on after failures";
}

TEST_F(PaymentStateTest, APaidOrderClosesTheDialogWithTrueAfterTheDelay)
{
    auto state = make();
    QSignalSpy finished(state.get(), &PaymentWebDialogState::finished);
    timers.fire(statusInterval);
    service.answer(true);
    settle();
    EXPECT_TRUE(state->completed());
    EXPECT_EQ(state->statusText(), u"支付已完成，正在刷新客户端数据..."_s);
    EXPECT_FALSE(timers.running(statusInterval)) << "no checks after the payment";
    EXPECT_TRUE(finished.isEmpty()) << "not before the delay";
    ASSERT_TRUE(timers.running(closeDelay));
    EXPECT_EQ(timers.delays[closeDelay], std::chrono::milliseconds(650));

    state->checkStatus(true);
    EXPECT_EQ(service.asked, 1) << "a completed order is not checked again";
    timers.fire(closeDelay);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished.first().first().toBool());

    // Closed during the delay: no result from the state (the close button's
    // false stands).
    auto closing = make();
    QSignalSpy closingFinished(closing.get(), &PaymentWebDialogState::finished);
    timers.fire(statusInterval);
    service.answer(true);
    settle();
    closing->dismiss();
    EXPECT_FALSE(timers.running(closeDelay));
    EXPECT_TRUE(closingFinished.isEmpty());
}

TEST_F(PaymentStateTest, TheReturnPageAsksTheServiceAndOnlyItsAnswerCloses)
{
    auto state = make(
        order123(), u"https://pay.example.com/checkout?order=T123&return_url=https%3A%2F%2Fshop.example.com%2Fdone"_s);
    QSignalSpy finished(state.get(), &PaymentWebDialogState::finished);
    state->pageCreated();
    state->addressChanged(state->paymentUrl());
    EXPECT_FALSE(state->showingReturn()) << "the payment page is no return";
    EXPECT_EQ(service.asked, 0);

    // A page that merely names the return address (a query trick) is taken for
    // the return, which asks the service; its "not paid" keeps the dialog open.
    state->addressChanged(u"https://evil.example/?next=https://shop.example.com/done"_s);
    EXPECT_TRUE(state->showingReturn());
    EXPECT_EQ(state->progress(), 100);
    EXPECT_EQ(service.asked, 1);
    EXPECT_TRUE(state->manualChecking());
    service.answer(false);
    settle();
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_FALSE(state->completed());

    // Moving on to any other page leaves the return pane.
    state->addressChanged(u"https://pay.example.com/checkout/step2"_s);
    EXPECT_FALSE(state->showingReturn());

    state->addressChanged(u"https://shop.example.com/done?paid=1"_s);
    EXPECT_TRUE(state->showingReturn());
    service.answer(true);
    settle();
    timers.fire(closeDelay);
    EXPECT_EQ(finished.size(), 1);
}

TEST_F(PaymentStateTest, LoadErrorsWaitForThePageAndReloadStartsOver)
{
    auto state = make();
    state->pageCreated();
    EXPECT_TRUE(state->initialised());
    EXPECT_EQ(state->progress(), 10);
    state->loadingStarted();
    EXPECT_EQ(state->progress(), 35);

    // An error followed by a completed navigation within the wait: no error.
    state->loadFailed(2, -102);
    EXPECT_TRUE(timers.running(errorWait));
    state->loadingCompleted();
    EXPECT_FALSE(timers.running(errorWait));
    EXPECT_EQ(state->errorText(), QString());
    EXPECT_EQ(state->progress(), 100);
    // The stop a completed page reports for its own later requests leaves
    // the page shown, without the progress bar.
    state->loadingStopped();
    EXPECT_EQ(state->progress(), 100);

    // Errors without completion: the last one shows once its wait passes.
    state->loadingStarted();
    state->loadFailed(2, -102);
    state->loadFailed(6, -105);
    EXPECT_EQ(timers.delays[errorWait], std::chrono::milliseconds(3000));
    timers.fire(errorWait);
    EXPECT_EQ(state->errorText(), u"支付域名解析失败，请检查网络后重试。"_s);

    state->reloadPage();
    EXPECT_EQ(state->errorText(), QString());
    EXPECT_EQ(state->progress(), 0);

    auto broken = make();
    broken->pageFailed(u"WebView2 missing"_s);
    EXPECT_EQ(broken->errorText(), u"内嵌支付组件初始化失败，请安装或修复 Microsoft Edge WebView2 Runtime 后重试。"_s);
}

TEST_F(PaymentStateTest, NothingChangesAfterTheDialogClosed)
{
    auto state = make();
    state->pageCreated();
    timers.fire(statusInterval);
    state->loadFailed(2, -102);
    state->dismiss();
    EXPECT_FALSE(timers.running(statusInterval));
    EXPECT_FALSE(timers.running(errorWait));

    QSignalSpy changes(state.get(), &PaymentWebDialogState::changed);
    service.answer(true);
    settle();
    state->loadingCompleted();
    state->addressChanged(u"https://pay.example.com/payment/return/T123"_s);
    state->checkStatus(true);
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_FALSE(state->completed());
    EXPECT_EQ(service.asked, 1);

    // A state destroyed while a check is in flight leaves the answer nowhere.
    auto gone = make();
    timers.fire(statusInterval);
    gone.reset();
    service.answer(true);
    settle();
}

TEST_F(PaymentStateTest, AddressesThatAreNotWebAreNeitherShownNorOpened)
{
    const QString hostile[] = {u"javascript:alert(1)"_s, u"file:///etc/passwd"_s, u"https:///no-host"_s,
                               u"data:text/html,<b>pay</b>"_s, u"http://exa mple.com/"_s};
    for (const QString& address : hostile) {
        auto state = make(order123(), address);
        EXPECT_FALSE(state->openable()) << address.toStdString();
        EXPECT_EQ(state->pageAddress(), QString());
        EXPECT_EQ(state->errorText(), unusablePaymentAddressText);
        state->pageCreated();
        EXPECT_FALSE(state->initialised());
        state->loadingCompleted();
        state->reloadPage();
        EXPECT_EQ(state->errorText(), unusablePaymentAddressText) << "nothing clears the refusal";
        state->openExternally(); // hands nothing on
    }
    auto noBrowser = make(order123(), {}, false);
    EXPECT_TRUE(noBrowser->openable());
    EXPECT_EQ(noBrowser->pageAddress(), QString());

    // The address can be copied.
    auto state = make();
    state->copyUrl();
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_TRUE(clipboard);
    EXPECT_EQ(clipboard->text(), url);
}

} // namespace
