/*
 * Holds the user's decision about one unpaid order until the caller acts on it. start() loads the
 * payment methods in the background and preselects the first. Paying, cancelling and closing all
 * end in finish(), which stores the outcome and signals it once. After that, late method answers
 * and further taps change nothing.
 */
#include "pages/tovra/checkout/pending_order_dialog_model.h"

#include "pages/tovra/checkout/checkout_amounts.h"

#include "actions/detached_task.h"
#include "pages/tovra/brand/tovra_money.h"
#include "gateway/gateway_client.h"
#include "pages/tovra/account/tovra_shell_services.h"
#include "views/frame_services.h"

using namespace Qt::StringLiterals;

namespace tovra::pages::checkout {

const PendingOrderResult PendingOrderResult::cancelled{PendingOrderActionType::cancel, std::nullopt};

PendingOrderDialogModel::PendingOrderDialogModel(GatewayClient& gateway, GatewaySession session, GatewayOrder order,
                                                 QObject* parent)
    : QObject(parent), gateway_(&gateway), session_(std::move(session)), order_(std::move(order))
{}

PendingOrderDialogModel::~PendingOrderDialogModel() = default;

QString PendingOrderDialogModel::tradeNo() const
{
    const QString no = order_.tradeNo.value_or(QString());
    return no.isEmpty() ? u"--"_s : no;
}

QString PendingOrderDialogModel::amountText() const { return brand::tovraMoneyFromCents(order_.totalAmount); }

QVariantList PendingOrderDialogModel::methods() const { return paymentMethodChoices(methods_, selectedMethodId_); }

void PendingOrderDialogModel::start()
{
    if (started_)
        return;
    started_ = true;
    runDetached(loadMethods(), u"pending order: payment methods"_s);
}

QCoro::Task<void> PendingOrderDialogModel::loadMethods()
{
    // The model may be deleted while the request is awaited, so self is tested before any member
    // is used again.
    QPointer self{this};
    QList<GatewayPaymentMethod> methods;
    bool loaded = false;
    try {
        if (gateway_) {
            auto request = gateway_->paymentMethods(session_);
            methods = co_await std::move(request);
            loaded = true;
        }
    } catch (...) {
        // The dialog then offers no methods; paying goes on without one.
    }
    if (!self || done_)
        co_return;
    if (loaded) {
        methods_ = std::move(methods);
        selectedMethodId_ = methods_.isEmpty() ? std::nullopt : std::optional(methods_.first().id);
    }
    // Cleared after a failed load too, because pay() does nothing while this is set.
    loading_ = false;
    Q_EMIT changed();
}

void PendingOrderDialogModel::selectMethod(int index)
{
    if (done_ || index < 0 || index >= methods_.size())
        return;
    // Tapping the chosen method again emits no change, so the view need not read the list anew.
    if (selectedMethodId_ == methods_.at(index).id)
        return;
    selectedMethodId_ = methods_.at(index).id;
    Q_EMIT changed();
}

void PendingOrderDialogModel::pay()
{
    // Paying waits for the load to end, so start() must have been called first. Cancelling and
    // closing do not wait.
    if (done_ || loading_)
        return;
    // An order with nothing to pay, or an empty method list, is not held up here: a total of 1200
    // cents after a failed load finishes as pay without a method id.
    if (order_.totalAmount.value_or(0) > 0 && !methods_.isEmpty() && !selectedMethodId_) {
        account::TovraShellServices::frameOf(this).showNotifier(u"请选择支付方式"_s);
        return;
    }
    finish(PendingOrderResult{PendingOrderActionType::pay, selectedMethodId_});
}

void PendingOrderDialogModel::cancelOrder() { finish(PendingOrderResult::cancelled); }

void PendingOrderDialogModel::close() { finish(std::nullopt); }

void PendingOrderDialogModel::finish(std::optional<PendingOrderResult> result)
{
    if (done_)
        return;
    // The first outcome wins: the close() that may follow a pay() cannot erase it. The result is
    // stored before the signal because listeners read it from there. Closing stores none, so done_
    // and not result_ tells whether the dialog has ended.
    done_ = true;
    result_ = std::move(result);
    Q_EMIT finished();
}

QVariant PendingOrderDialogModel::resultValue() const
{
    // An invalid QVariant reaches scripts as undefined, which sets a plain close apart from a
    // cancel.
    if (!result_)
        return {};
    return QVariantMap{
        {u"action"_s, result_->action == PendingOrderActionType::pay ? u"pay"_s : u"cancel"_s},
        {u"methodId"_s, result_->methodId ? QVariant(*result_->methodId) : QVariant()},
    };
}

} // namespace tovra::pages::checkout
