/*
 * Runs the checkout page: it loads the payment methods, checks a coupon, keeps the user's choices
 * and hands back one result. The two service calls are coroutines that may outlive the page, so
 * after waiting they test that it still exists and is shown before they touch its state. A
 * confirmed coupon holds only for the text and period it was checked with, and changing either
 * drops it. Both submitting and going back end in finish(), which stores the result and then
 * signals.
 */
#include "pages/tovra/checkout/checkout_page_model.h"

#include "pages/tovra/brand/gateway_error_texts.h"
#include "pages/tovra/store/store_plan_card.h"

#include "actions/detached_task.h"
#include "pages/tovra/brand/tovra_money.h"
#include "gateway/gateway_client.h"
#include "pages/tovra/account/tovra_shell_services.h"
#include "views/frame_services.h"
#include "common/traced_error.h"

#include <stdexcept>

namespace tovra::pages::checkout {

namespace {
// The plan card shows this many benefits.
constexpr qsizetype checkoutFeatureCount = 4;

// Blank text counts as absent, but text that is kept is returned untrimmed.
std::optional<QString> nonBlank(const std::optional<QString>& text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}
} // namespace

CheckoutPageModel::CheckoutPageModel(GatewayClient& gateway, GatewaySession session, GatewayPlan plan,
                                     QList<account::PlanPeriod> periods,
                                     std::optional<account::PlanPeriod> initialPeriod, QObject* parent)
    : QObject(parent), gateway_(&gateway), session_(std::move(session)), plan_(std::move(plan)),
      offered_(std::move(periods))
{
    // Reads the member, because the parameter has been moved from by now.
    features_ = store::shownFeatures(account::planFeatures(plan_), checkoutFeatureCount);
    // The initial period is taken as given, without looking for it among the offered ones. With
    // neither, period_ keeps its default value.
    if (initialPeriod)
        period_ = *initialPeriod;
    else if (!offered_.isEmpty())
        period_ = offered_.first();
}

CheckoutPageModel::~CheckoutPageModel() = default;

void CheckoutPageModel::start()
{
    // Set before the task is launched, so a repeated call does not load the methods twice.
    if (started_)
        return;
    started_ = true;
    runDetached(loadMethods(), u"checkout: payment methods"_s);
}

QCoro::Task<void> CheckoutPageModel::loadMethods()
{
    // Taken before the wait, while the page surely exists; it turns null if the page is destroyed
    // in the meantime.
    QPointer self{this};
    std::exception_ptr failure;
    QList<GatewayPaymentMethod> methods;
    try {
        if (!gateway_)
            throw TracedRuntimeError("the gateway client is gone");
        auto loading = gateway_->paymentMethods(session_);
        methods = co_await loading;
    } catch (...) {
        // Kept for later, so that the check for a living page comes before any member is used, on
        // failure as on success.
        failure = std::current_exception();
    }
    // The order matters: shown() may be called only once `self` is known to be alive.
    if (!self || !shown())
        co_return;
    if (failure) {
        methodsError_ = brand::friendlyGatewayError(failure);
    } else {
        methods_ = std::move(methods);
        // The first method is preselected, so the user can submit without choosing. An empty list
        // leaves no selection, and submit() then sends no method.
        selectedMethodId_ = methods_.isEmpty() ? std::nullopt : std::optional(methods_.first().id);
        methodsError_.reset();
    }
    loadingMethods_ = false;
    Q_EMIT changed();
}

void CheckoutPageModel::checkCoupon()
{
    // One check at a time: a second request is dropped while the first is under way.
    if (!shown() || checkingCoupon_)
        return;
    const QString code = couponText_.trimmed();
    if (code.isEmpty()) {
        account::TovraShellServices::frameOf(this).showNotifier(u"请输入优惠券"_s);
        return;
    }
    // Set before the task starts, so the views show the check as running and further calls are
    // refused.
    checkingCoupon_ = true;
    Q_EMIT changed();
    runDetached(runCouponCheck(code), u"checkout: coupon"_s);
}

// The code is taken by value: the coroutine can outlive the caller's local string, and it needs
// the text as it was when the check began.
QCoro::Task<void> CheckoutPageModel::runCouponCheck(QString code)
{
    QPointer self{this};
    std::exception_ptr failure;
    std::optional<GatewayCoupon> coupon;
    try {
        if (!gateway_)
            throw TracedRuntimeError("the gateway client is gone");
        auto checking = gateway_->checkCoupon(session_, code, plan_.id);
        coupon = co_await checking;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !shown())
        co_return;
    // Cleared for every outcome below, or checkCoupon() would refuse all later checks.
    checkingCoupon_ = false;
    if (failure) {
        coupon_.reset();
        Q_EMIT changed();
        account::TovraShellServices::frameOf(this).showNotifier(brand::friendlyGatewayError(failure),
                                                                platform::MessageKind::failure);
        co_return;
    }
    // The input changed while the service looked: the answer is about a code
    // that is no longer the one the order would send.
    if (couponText_.trimmed() != code) {
        // No coupon is stored; the signal only tells the views that the check has ended.
        Q_EMIT changed();
        co_return;
    }
    coupon_ = std::move(coupon);
    Q_EMIT changed();
    account::TovraShellServices::frameOf(this).showNotifier(u"优惠券可用"_s);
}

void CheckoutPageModel::setCouponText(const QString& text)
{
    if (text == couponText_)
        return;
    couponText_ = text;
    Q_EMIT couponTextChanged();
    // Any edit drops the coupon, even one that only adds a space, and it has to be checked again.
    // The amounts change with it, hence the second signal.
    if (coupon_) {
        coupon_.reset();
        Q_EMIT changed();
    }
}

void CheckoutPageModel::selectPeriod(int index)
{
    if (!shown() || index < 0 || index >= offered_.size())
        return;
    period_ = offered_[index];
    // Dropped even when the same period is chosen again, so the coupon has to be checked once
    // more.
    coupon_.reset();
    Q_EMIT changed();
}

void CheckoutPageModel::selectMethod(int index)
{
    if (!shown() || index < 0 || index >= methods_.size())
        return;
    selectedMethodId_ = methods_[index].id;
    Q_EMIT changed();
}

void CheckoutPageModel::submit()
{
    if (!shown())
        return;
    // A choice is demanded only when there are methods; with none listed, the request goes out
    // without one.
    if (!methods_.isEmpty() && !selectedMethodId_) {
        account::TovraShellServices::frameOf(this).showNotifier(u"请选择支付方式"_s);
        return;
    }
    // Taken from the input and not from coupon_, so a code the user never had checked is sent too.
    // Blank input is sent as no code.
    const QString code = couponText_.trimmed();
    finish(CheckoutRequest{period_, code.isEmpty() ? std::nullopt : std::optional(code),
                           methods_.isEmpty() ? std::nullopt : selectedMethodId_});
}

void CheckoutPageModel::back()
{
    // An empty result is how leaving without an order is told apart from a submitted request.
    if (shown())
        finish(std::nullopt);
}

void CheckoutPageModel::finish(std::optional<CheckoutRequest> request)
{
    // The result and the flag are set before the signal, so a slot connected to finished() already
    // finds both.
    result_ = std::move(request);
    done_ = true;
    Q_EMIT finished();
}

QString CheckoutPageModel::planSummary() const
{
    return period_.label + u" · "_s + account::planTraffic(plan_.transferEnable.value_or(0)) + u" 流量"_s;
}

QVariantList CheckoutPageModel::periods() const
{
    QVariantList out;
    // Selection goes by key, so an initial period that is a separate copy still marks its offered
    // counterpart.
    for (const account::PlanPeriod& p : offered_)
        out.append(QVariantMap{{u"label"_s, p.label},
                               {u"price"_s, brand::tovraMoneyFromCents(p.price)},
                               {u"selected"_s, p.key == period_.key}});
    return out;
}

QVariantList CheckoutPageModel::methods() const { return paymentMethodChoices(methods_, selectedMethodId_); }

QString CheckoutPageModel::couponNotice() const
{
    if (!coupon_)
        return {};
    // Falls back from the coupon's name to its code, then to the typed text, passing over blank
    // ones.
    const QString shownName = nonBlank(coupon_->name).value_or(nonBlank(coupon_->code).value_or(couponText_.trimmed()));
    return u"优惠券可用："_s + shownName + u"，已优惠 "_s + brand::tovraMoneyFromCents(amounts().discount);
}

// The sums are in cents until here: 1990 reads "¥19.9" and 1592 reads "¥15.92".
QString CheckoutPageModel::fullText() const { return brand::tovraMoneyFromCents(amounts().full); }
QString CheckoutPageModel::discountText() const { return brand::tovraMoneyFromCents(amounts().discount); }
QString CheckoutPageModel::payableText() const { return brand::tovraMoneyFromCents(amounts().payable); }

} // namespace tovra::pages::checkout
