#pragma once
// The checkout page's backend: the type `CheckoutPageModel`, one per shown
// page, made by the order flow with the session, the plan and the periods on
// offer and handed to the page as its view model:
//
//   auto* model = new CheckoutPageModel(gateway, session, plan, periods, initial);
//   // QML: TovraCheckoutPage { viewModel: model }
//   co_await qCoro(model, &CheckoutPageModel::finished);
//   std::optional<CheckoutRequest> request = model->result();   // none: the user went back
//
// The page loads the payment methods and checks coupons itself; it creates no
// order. Once it has finished, answers that still arrive are dropped.
#include "pages/tovra/checkout/checkout_amounts.h"

#include "gateway/gateway_records.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tovra {
class GatewayClient;
} // namespace tovra

namespace tovra::pages::checkout {

class CheckoutPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the order flow")

    Q_PROPERTY(QString planName READ planName CONSTANT)
    // The period's label, " · ", the plan's traffic and " 流量".
    Q_PROPERTY(QString planSummary READ planSummary NOTIFY changed)
    // The first four benefits of the plan.
    Q_PROPERTY(QStringList features READ features CONSTANT)
    // The chosen period is the traffic-reset pack.
    Q_PROPERTY(bool resetPack READ resetPack NOTIFY changed)
    // [{label, price, selected}] in the order offered.
    Q_PROPERTY(QVariantList periods READ periods NOTIFY changed)
    // [{name, icon, selected}] in the service's order.
    Q_PROPERTY(QVariantList methods READ methods NOTIFY changed)
    // The friendly text of a failed method load; empty when none failed.
    Q_PROPERTY(QString methodsError READ methodsError NOTIFY changed)
    Q_PROPERTY(bool loadingMethods READ loadingMethods NOTIFY changed)
    Q_PROPERTY(bool checkingCoupon READ checkingCoupon NOTIFY changed)
    Q_PROPERTY(QString couponText READ couponText WRITE setCouponText NOTIFY couponTextChanged)
    // "优惠券可用：..." while a confirmed coupon applies; empty otherwise.
    Q_PROPERTY(QString couponNotice READ couponNotice NOTIFY changed)
    // The amounts as money.
    Q_PROPERTY(QString fullText READ fullText NOTIFY changed)
    Q_PROPERTY(QString discountText READ discountText NOTIFY changed)
    Q_PROPERTY(QString payableText READ payableText NOTIFY changed)
    Q_PROPERTY(bool hasDiscount READ hasDiscount NOTIFY changed)
    // The page has finished (with or without a request).
    Q_PROPERTY(bool done READ done NOTIFY finished)

public:
    // `periods` must not be empty (the order flow stops before that). The
    // page starts at the initial period (a reset pack offers only itself),
    // else at the first offered.
    CheckoutPageModel(GatewayClient& gateway, GatewaySession session, GatewayPlan plan,
                      QList<account::PlanPeriod> periods,
                      std::optional<account::PlanPeriod> initialPeriod = std::nullopt, QObject* parent = nullptr);
    ~CheckoutPageModel() override;

    // Starts the method load; only the first call does anything.
    Q_INVOKABLE void start();

    // A tap on the period or payment tile at `index`; out of range: nothing.
    Q_INVOKABLE void selectPeriod(int index);
    Q_INVOKABLE void selectMethod(int index);
    // The coupon button.
    Q_INVOKABLE void checkCoupon();
    // The bottom bar's button: finishes with a request unless a method must
    // still be chosen.
    Q_INVOKABLE void submit();
    // The back button: finishes without a request.
    Q_INVOKABLE void back();
    Q_INVOKABLE bool barStacks(double width) const { return checkoutBarStacks(width); }

    QString planName() const { return plan_.name; }
    QString planSummary() const;
    QStringList features() const { return features_; }
    bool resetPack() const { return period_.key == u"reset_price"; }
    QVariantList periods() const;
    QVariantList methods() const;
    QString methodsError() const { return methodsError_.value_or(QString()); }
    bool loadingMethods() const { return loadingMethods_; }
    bool checkingCoupon() const { return checkingCoupon_; }
    QString couponText() const { return couponText_; }
    void setCouponText(const QString& text);
    QString couponNotice() const;
    QString fullText() const;
    QString discountText() const;
    QString payableText() const;
    bool hasDiscount() const { return amounts().discount > 0; }
    bool done() const { return done_; }

    const account::PlanPeriod& period() const { return period_; }
    const std::optional<GatewayCoupon>& coupon() const { return coupon_; }
    std::optional<QString> selectedMethodId() const { return selectedMethodId_; }
    CheckoutAmounts amounts() const { return checkoutAmounts(period_, coupon_); }
    // What the page finished with; none before it finished and after back().
    const std::optional<CheckoutRequest>& result() const { return result_; }

Q_SIGNALS:
    void changed();
    void couponTextChanged();
    // Emitted once, when the page closes.
    void finished();

private:
    QCoro::Task<void> loadMethods();
    QCoro::Task<void> runCouponCheck(QString code);
    void finish(std::optional<CheckoutRequest> request);
    // Answers count only while the page is shown.
    bool shown() const { return !done_; }

    QPointer<GatewayClient> gateway_;
    GatewaySession session_;
    GatewayPlan plan_;
    QList<account::PlanPeriod> offered_;
    QStringList features_;
    bool started_ = false;

    QList<GatewayPaymentMethod> methods_;
    std::optional<GatewayCoupon> coupon_;
    account::PlanPeriod period_;
    std::optional<QString> selectedMethodId_;
    std::optional<QString> methodsError_;
    bool loadingMethods_ = true;
    bool checkingCoupon_ = false;
    QString couponText_;

    bool done_ = false;
    std::optional<CheckoutRequest> result_;
};

} // namespace tovra::pages::checkout
