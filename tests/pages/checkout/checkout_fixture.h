#pragma once
// The checkout's tests against the stand-in gateway: a signed-in session, the
// gateway's two payment methods, the coupon a page may check, and the
// transient messages caught in a queue of the test's own.
#include "pages/account/shell_gateway_fixture.h"

#include "pages/tovra/account/plan_helpers.h"

#include "fake_gateway.h"
#include "gateway/gateway_records.h"
#include "providers/global_state.h"
#include "support/fake_desktop.h"

#include <QList>

namespace tovra::test {

// An order of a quarterly plan, T123 for ¥58, as the payment dialog's
// scenes show it.
inline GatewayOrder quarterlyOrder()
{
    GatewayOrder order;
    order.tradeNo = QStringLiteral("T123");
    order.planName = QStringLiteral("季付套餐");
    order.totalAmount = 5800;
    return order;
}

class CheckoutFixture : public ShellGatewayFixture {
protected:
    static constexpr const char* methodsPath = "/client/store/payment-methods";
    static constexpr const char* couponPath = "/client/store/coupon/check";
    // The methods the gateway offers unless a test says otherwise.
    static constexpr const char* methods = R"({"methods":[{"id":"1","name":"支付宝","payment":"alipay"},)"
                                           R"({"id":"2","name":"Card","payment":"stripe"}]})";

    void SetUp() override
    {
        ShellGatewayFixture::SetUp();
        globalState().setStatusQueue(&toasts);
        gateway(0).setData(methodsPath, methods);
        gateway(0).setData(couponPath, R"({"code":"SAVE15","name":"Fifteen","type":2,"value":15})");
    }
    void TearDown() override { globalState().setStatusQueue(nullptr); }

    // The methods, answered after `delayMs`.
    void answerMethodsAfter(int delayMs)
    {
        fake::FakeAnswer slow = fake::FakeAnswer::with(200, QByteArray(R"({"ok":true,"data":)") + methods + "}");
        slow.delayMs = delayMs;
        gateway(0).setOperationAnswer(methodsPath, slow);
    }

    FakeStatusQueue toasts;
    const GatewaySession session{QStringLiteral("TOKEN-1"), 1'800'000'000, QStringLiteral("7"), std::nullopt,
                                 std::nullopt};
};

// The checkout page's: a plan of 100 GB offered by the month and by the year.
class CheckoutPageFixture : public CheckoutFixture {
protected:
    void SetUp() override
    {
        CheckoutFixture::SetUp();
        plan.id = QStringLiteral("7");
        plan.name = QStringLiteral("Pro");
        plan.transferEnable = 100;
    }

    GatewayPlan plan;
    const QList<pages::account::PlanPeriod> periods{{QStringLiteral("month_price"), QStringLiteral("月付"), 3000},
                                                    {QStringLiteral("year_price"), QStringLiteral("年付"), 30000}};
};

} // namespace tovra::test
