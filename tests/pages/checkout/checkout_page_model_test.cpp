// The checkout page's backend against the stand-in gateway: the method load
// in each of its outcomes, coupon checks and what drops a confirmed coupon,
// what the page hands back, and that answers arriving after it closed change
// nothing.
#include "pages/tovra/checkout/checkout_page_model.h"

#include "checkout_fixture.h"
#include "pages/common/test_page_context.h"
#include "support/fake_desktop.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::account;
using namespace tovra::pages::checkout;
using namespace tovra::test;
using namespace Qt::StringLiterals;
using tovra::fake::FakeAnswer;

namespace {

class CheckoutPageModelTest : public CheckoutPageFixture {
protected:
    void SetUp() override
    {
        CheckoutPageFixture::SetUp();
        plan.description = u"a;b;c;d;e;f"_s;
        // A second method whose icon is chosen by its kind.
        gateway(0).setData(methodsPath, R"({"methods":[{"id":"1","name":"支付宝","payment":"alipay"},)"
                                        R"({"id":"2","name":"微信","payment":"WXPAY"}]})");
    }
    void TearDown() override
    {
        // The model was built on the session's client and the context adopted it, so it goes
        // first, while the fixture is still fully set up.
        model.reset();
        CheckoutPageFixture::TearDown();
    }

    // Can be called again within a test: the new model replaces the previous one, which is
    // destroyed by the assignment. The model is adopted before start(), so the context is in place
    // when the load begins.
    void open(std::optional<PlanPeriod> initial = std::nullopt)
    {
        model = std::make_unique<CheckoutPageModel>(*client, session, plan, periods, initial);
        context.adopt(*model);
        model->start();
    }
    // A failed ASSERT in a helper returns from the helper and not from the test, so the test's
    // later lines still run after a timeout here.
    void openAndLoad(std::optional<PlanPeriod> initial = std::nullopt)
    {
        open(std::move(initial));
        ASSERT_TRUE(waitUntil([this] { return !model->loadingMethods(); }));
    }
    void confirmCoupon(const QString& typed)
    {
        model->setCouponText(typed);
        model->checkCoupon();
        // The flag has to be up as soon as checkCoupon() returns. If it went up later, the wait
        // below could succeed at once, before any answer came.
        ASSERT_TRUE(model->checkingCoupon());
        ASSERT_TRUE(waitUntil([this] { return !model->checkingCoupon(); }));
    }
    // Counts by exact path, adding the comparison's result as 0 or 1, and covers the requests
    // since the gateway's log began, not just those of the current model.
    qsizetype requestsTo(const char* path)
    {
        qsizetype n = 0;
        for (const auto& r : gateway(0).requests())
            n += r.path() == path;
        return n;
    }
    // Waits until an answer of the same delay sent after the page's has
    // arrived, so the page's answer has arrived too.
    void waitForLateAnswers() { runTask(client->paymentMethods(session)); }

    // The page's context, with the run's frame: messages reach `toasts`.
    TestPageContext context;
    std::unique_ptr<CheckoutPageModel> model;
};

TEST_F(CheckoutPageModelTest, LoadsTheMethodsOnceAndHandsBackTheChoice)
{
    open();
    EXPECT_TRUE(model->loadingMethods()) << "loading from the start";
    model->start();
    ASSERT_TRUE(waitUntil([this] { return !model->loadingMethods(); }));
    EXPECT_EQ(requestsTo(methodsPath), 1) << "a second start loads nothing";
    EXPECT_EQ(model->methods().size(), 2);
    EXPECT_EQ(model->selectedMethodId(), u"1"_s) << "the first method is chosen";
    // The gateway sent "WXPAY" in capitals, so this also covers matching without regard to case.
    EXPECT_EQ(model->methods()[1].toMap()[u"icon"_s], u"chat_bubble"_s);
    EXPECT_EQ(model->planSummary(), u"月付 · 100 GB 流量"_s);
    EXPECT_EQ(model->features().size(), 4) << "the card shows four benefits";
    EXPECT_FALSE(model->resetPack());

    // Two methods and two periods are offered, so 2 is the first index past the end of either
    // list. Such an index has to leave the current choice alone.
    for (int outside : {-1, 2, 1 << 30}) {
        model->selectMethod(outside);
        model->selectPeriod(outside);
    }
    EXPECT_EQ(model->selectedMethodId(), u"1"_s);
    EXPECT_EQ(model->period().key, u"month_price"_s);

    model->selectMethod(1);
    model->selectPeriod(1);
    // The yearly price of 30000 cents is shown as ¥300, without decimals.
    EXPECT_EQ(model->payableText(), u"¥300"_s);
    model->setCouponText(u"  typed, never checked "_s);
    QSignalSpy finished(model.get(), &CheckoutPageModel::finished);
    model->submit();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(model->done());
    // The typed code is trimmed and handed back although the gateway never confirmed it. The
    // period and the method are those at index 1.
    EXPECT_EQ(model->result(), (CheckoutRequest{periods[1], u"typed, never checked"_s, u"2"_s}));

    // Closed: nothing more happens, nothing more is handed back.
    model->submit();
    // These calls come after submit() closed the page, so the signal count stays at 1 and no
    // coupon request goes out.
    model->back();
    model->checkCoupon();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(requestsTo(couponPath), 0);
    EXPECT_TRUE(toasts.shown.isEmpty());
}

TEST_F(CheckoutPageModelTest, WithoutMethodsTheRequestCarriesNone)
{
    struct Case {
        const char* name;
        FakeAnswer answer;
        bool error;
    };
    // The last column tells whether an error text is expected. A successful answer whose list is
    // missing, malformed or made of unusable entries counts as having no methods and raises no
    // error. A refusal, a server error or an unreadable body does raise one.
    const Case cases[] = {
        {"an empty list", FakeAnswer::with(200, R"({"ok":true,"data":{"methods":[]}})"), false},
        {"no list at all", FakeAnswer::with(200, R"({"ok":true,"data":{"methods":{"id":"1"}}})"), false},
        {"entries without ids", FakeAnswer::with(200, R"({"ok":true,"data":{"methods":[{"name":"x"},7,null]}})"),
         false},
        {"a refusal", FakeAnswer::with(200, R"({"ok":false,"error":{"code":"X_Y","message":"nope"}})"), true},
        {"a server error", FakeAnswer::with(502, "<html>bad gateway</html>", "text/html"), true},
        {"not JSON", FakeAnswer::with(200, "{\"ok\":true,\"data\":[[[[", "application/json"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gateway(0).setOperationAnswer(methodsPath, c.answer);
        openAndLoad();
        EXPECT_TRUE(model->methods().isEmpty());
        EXPECT_EQ(model->methodsError().isEmpty(), !c.error) << model->methodsError().toStdString();
        // The error text may end up in front of the user, so it must not carry the session's
        // token.
        EXPECT_FALSE(model->methodsError().contains(u"TOKEN-1"_s));
        model->submit();
        ASSERT_TRUE(model->result());
        // With no method to choose and nothing typed, both fields stay unset instead of holding
        // empty strings, and the first period remains chosen.
        EXPECT_EQ(model->result()->methodId, std::nullopt);
        EXPECT_EQ(model->result()->couponCode, std::nullopt);
        EXPECT_EQ(model->result()->period, periods[0]);
    }
}

TEST_F(CheckoutPageModelTest, ACouponHoldsForItsPeriodAndItsTextOnly)
{
    openAndLoad();
    model->checkCoupon();
    EXPECT_EQ(toasts.shown, QStringList{u"请输入优惠券"_s}) << "nothing typed";
    model->setCouponText(u"   "_s);
    model->checkCoupon();
    // Blanks alone count as nothing typed, so neither attempt reaches the gateway.
    EXPECT_EQ(requestsTo(couponPath), 0);

    confirmCoupon(u" SAVE15 "_s);
    EXPECT_EQ(toasts.shown.last(), u"优惠券可用"_s);
    ASSERT_TRUE(model->coupon());
    // 15 percent of the monthly 3000 is 450, which leaves 2550 to pay. The notice gives the same
    // 450 cents as ¥4.5.
    EXPECT_EQ(model->amounts(), (CheckoutAmounts{3000, 450, 2550}));
    EXPECT_EQ(model->couponNotice(), u"优惠券可用：Fifteen，已优惠 ¥4.5"_s);
    // The request holds the trimmed code and the plan's id but no period. The model drops the
    // coupon by itself when the period changes.
    EXPECT_EQ(gateway(0).requests().last().body, R"({"code":"SAVE15","planId":"7"})");

    model->selectPeriod(1);
    EXPECT_FALSE(model->coupon()) << "another period drops the coupon";
    EXPECT_TRUE(model->couponNotice().isEmpty());
    EXPECT_EQ(model->amounts().discount, 0);

    confirmCoupon(u"SAVE15"_s);
    ASSERT_TRUE(model->coupon());
    model->setCouponText(u"SAVE15X"_s);
    EXPECT_FALSE(model->coupon()) << "typing drops the coupon";

    // A refusal leaves no coupon and the typed code, which is still sent.
    gateway(0).setOperationAnswer(couponPath,
                                  FakeAnswer::with(200, R"({"ok":false,"error":{"code":"X","message":"券已过期"}})"));
    // The helper works for refusals too, since it waits for the check to end and not for a coupon
    // to appear.
    confirmCoupon(u"OLD"_s);
    EXPECT_FALSE(model->coupon());
    EXPECT_EQ(toasts.shown.last(), u"券已过期"_s);
    model->submit();
    ASSERT_TRUE(model->result());
    EXPECT_EQ(model->result()->couponCode, u"OLD"_s);
}

TEST_F(CheckoutPageModelTest, ACouponNamesItselfByNameThenCodeThenInput)
{
    struct Case {
        const char* answer;
        const char* shown;
    };
    // A name made of blanks is passed over like a missing one. With neither name nor code in the
    // answer, the notice uses the typed text after trimming. The value of 100 cents gives the ¥1
    // in each notice.
    const Case cases[] = {
        {R"({"code":"C","name":"N","type":1,"value":100})", "N"},
        {R"({"code":"C","name":"  ","type":1,"value":100})", "C"},
        {R"({"type":1,"value":100})", "typed"},
    };
    for (const Case& c : cases) {
        gateway(0).setData(couponPath, c.answer);
        openAndLoad();
        confirmCoupon(u" typed "_s);
        EXPECT_EQ(model->couponNotice(), u"优惠券可用："_s + QString::fromUtf8(c.shown) + u"，已优惠 ¥1"_s);
    }
}

TEST_F(CheckoutPageModelTest, AnAnswerForAnEditedCodeIsDropped)
{
    openAndLoad();
    FakeAnswer slow = FakeAnswer::with(200, R"({"ok":true,"data":{"code":"A","type":2,"value":90}})");
    // The delay keeps the check under way while the second checkCoupon() and the edit happen.
    slow.delayMs = 150;
    gateway(0).setOperationAnswer(couponPath, slow);
    model->setCouponText(u"A"_s);
    model->checkCoupon();
    model->checkCoupon();
    model->setCouponText(u"AB"_s);
    // The check has to end even though its answer no longer fits the text, or the page would go on
    // showing it as running.
    ASSERT_TRUE(waitUntil([this] { return !model->checkingCoupon(); }));
    EXPECT_EQ(requestsTo(couponPath), 1) << "one check at a time";
    EXPECT_FALSE(model->coupon()) << "the service confirmed A, the order would send AB";
    // Had the 90 percent been applied, 300 would be left to pay.
    EXPECT_EQ(model->amounts().payable, 3000);
}

TEST_F(CheckoutPageModelTest, AnswersAfterTheBackButtonChangeNothing)
{
    FakeAnswer slow = FakeAnswer::with(200, R"({"ok":true,"data":{"methods":[{"id":"1"}]}})");
    slow.delayMs = 100;
    gateway(0).setOperationAnswer(methodsPath, slow);
    open();
    // The spies are attached after open(), so signals sent while the load started are not counted.
    QSignalSpy changed(model.get(), &CheckoutPageModel::changed);
    QSignalSpy finished(model.get(), &CheckoutPageModel::finished);
    model->back();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(model->result());
    waitForLateAnswers();
    // Runs what the late answer may have queued before the signal count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.size(), 0);
    EXPECT_TRUE(model->methods().isEmpty());

    // The page's object itself may go while an answer is on its way.
    open();
    model.reset();
    waitForLateAnswers();
    // Nothing is left to compare once the model is gone. This part passes by getting through the
    // late answer without touching the destroyed object.
    QCoreApplication::processEvents();
}

TEST_F(CheckoutPageModelTest, AResetPackStartsAtItsOwnPeriod)
{
    const PlanPeriod reset{u"reset_price"_s, u"重置流量包"_s, 500};
    // Built by hand because open() offers the fixture's two periods. start() is not called, so the
    // period and the sum have to be right before any methods are loaded.
    model = std::make_unique<CheckoutPageModel>(*client, session, plan, QList<PlanPeriod>{reset}, reset);
    context.adopt(*model);
    EXPECT_TRUE(model->resetPack());
    EXPECT_EQ(model->period(), reset);
    EXPECT_EQ(model->payableText(), u"¥5"_s);
    EXPECT_EQ(model->periods().size(), 1);
    EXPECT_TRUE(model->periods()[0].toMap()[u"selected"_s].toBool());
}

} // namespace
