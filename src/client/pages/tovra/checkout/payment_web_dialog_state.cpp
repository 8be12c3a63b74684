#include "pages/tovra/checkout/payment_web_dialog_state.h"

#include "pages/tovra/checkout/payment_return.h"

#include "actions/detached_task.h"
#include "pages/tovra/brand/tovra_money.h"
#include "common/web_address.h"
#include "pages/tovra/brand/gateway_error_texts.h"
#include "pages/tovra/brand/open_outside.h"
#include "views/frame_services.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace tovra::shell {

namespace {

const QString refreshingText = u"正在刷新订单状态..."_s;

} // namespace

PaymentWebDialogState::PaymentWebDialogState(GatewayOrder order, QString paymentUrl, StatusCheck statusCheck,
                                             bool browserAvailable, const TimerFactory& makeTimer, QObject* parent)
    : QObject(parent), order_(std::move(order)), paymentUrl_(std::move(paymentUrl)),
      statusCheck_(std::move(statusCheck)), openable_(isWebAddress(QUrl(paymentUrl_, QUrl::StrictMode))),
      browserAvailable_(browserAvailable), delay_(new TovraWebViewLoadErrorDelay(makeTimer(), this)),
      statusTimer_(makeTimer()), closeTimer_(makeTimer()),
      statusText_(u"支付完成后客户端会自动刷新套餐，也可以手动刷新状态。"_s)
{
    if (!openable_)
        errorText_ = unusablePaymentAddressText;
    connect(delay_, &TovraWebViewLoadErrorDelay::errorShown, this, [this](const QString& text) {
        if (!shown_)
            return;
        errorText_ = text;
        notify();
    });
    armStatusTimer();
}

PaymentWebDialogState::~PaymentWebDialogState()
{
    statusTimer_->stop();
    closeTimer_->stop();
}

QString PaymentWebDialogState::title() const
{
    const QString name = order_.planName.value_or(QString());
    return name.isEmpty() ? u"订单支付"_s : name;
}

QString PaymentWebDialogState::orderLine() const
{
    const QString tradeNo = order_.tradeNo.value_or(QString());
    return u"订单号 "_s + (tradeNo.isEmpty() ? u"--"_s : tradeNo) + u" · "_s + tovraMoneyFromCents(order_.totalAmount);
}

void PaymentWebDialogState::notify() { Q_EMIT changed(); }

void PaymentWebDialogState::armStatusTimer()
{
    statusTimer_->start(statusInterval, [this] { statusTick(); });
}

void PaymentWebDialogState::statusTick()
{
    if (!shown_ || completed_)
        return;
    checkStatus(false);
    // Re-armed last: the timer's callback, which runs this, is replaced.
    if (shown_ && !completed_)
        armStatusTimer();
}

void PaymentWebDialogState::pageCreated()
{
    if (!shown_ || pageAddress().isEmpty())
        return;
    delay_->loading();
    initialised_ = true;
    progress_ = 10;
    notify();
}

void PaymentWebDialogState::pageFailed(const QString& description)
{
    if (!shown_)
        return;
    errorText_ = windowsPaymentWebViewInitError(description);
    notify();
}

void PaymentWebDialogState::loadingStarted()
{
    if (!shown_)
        return;
    delay_->loading();
    progress_ = 35;
    notify();
}

void PaymentWebDialogState::loadingCompleted()
{
    if (!shown_)
        return;
    delay_->completed();
    progress_ = 100;
    if (openable_)
        errorText_.clear();
    notify();
}

void PaymentWebDialogState::loadingStopped()
{
    if (!shown_)
        return;
    progress_ = 35;
    notify();
}

void PaymentWebDialogState::loadFailed(int errorDomain, int errorCode)
{
    if (!shown_)
        return;
    delay_->failed(paymentLoadErrorText(webErrorStatusOf(errorDomain, errorCode)));
}

void PaymentWebDialogState::addressChanged(const QString& address)
{
    if (!shown_)
        return;
    if (isPaymentReturnUrl(address, paymentUrl_, order_.tradeNo)) {
        showReturnConfirmation();
        return;
    }
    if (openable_)
        errorText_.clear();
    showingReturn_ = false;
    notify();
}

void PaymentWebDialogState::showReturnConfirmation()
{
    if (!shown_ || completed_)
        return;
    showingReturn_ = true;
    if (openable_)
        errorText_.clear();
    progress_ = 100;
    statusText_ = u"已返回支付结果，正在确认订单状态..."_s;
    notify();
    checkStatus(true);
}

void PaymentWebDialogState::checkStatus(bool manual)
{
    if (completed_ || !shown_)
        return;
    if (checking_) {
        if (manual) {
            statusText_ = refreshingText;
            notify();
        }
        return;
    }
    checking_ = true;
    manualChecking_ = manual;
    if (manual)
        statusText_ = refreshingText;
    notify();
    runDetached(runCheck(manual), u"paymentStatus"_s);
}

QCoro::Task<void> PaymentWebDialogState::runCheck(bool manual)
{
    QPointer<PaymentWebDialogState> self(this);
    bool paid = false;
    std::exception_ptr failure;
    try {
        if (statusCheck_) {
            auto check = statusCheck_();
            paid = co_await std::move(check);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !self->shown_)
        co_return;
    if (failure) {
        statusText_ = manual ? friendlyGatewayError(failure) : u"订单状态暂时刷新失败，稍后会继续自动检查。"_s;
    } else if (paid) {
        completed_ = true;
        checking_ = false;
        manualChecking_ = false;
        statusTimer_->stop();
        statusText_ = u"支付已完成，正在刷新客户端数据..."_s;
        notify();
        closeTimer_->start(closeDelay, [this] {
            if (!shown_)
                return;
            shown_ = false;
            Q_EMIT finished(true);
        });
        co_return;
    } else if (manual) {
        statusText_ = u"订单仍在等待支付确认，请完成付款后再刷新。"_s;
    }
    checking_ = false;
    manualChecking_ = false;
    notify();
}

void PaymentWebDialogState::reloadPage()
{
    if (!shown_)
        return;
    if (openable_)
        errorText_.clear();
    showingReturn_ = false;
    progress_ = 0;
    notify();
    Q_EMIT reloadRequested();
}

void PaymentWebDialogState::openExternally() const
{
    if (!openable_)
        return;
    openOutside(paymentUrl_, u"openPayment"_s);
}

void PaymentWebDialogState::copyUrl() const
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(paymentUrl_);
    frame::showNotifier(u"支付链接已复制"_s);
}

void PaymentWebDialogState::dismiss()
{
    shown_ = false;
    statusTimer_->stop();
    closeTimer_->stop();
    delete delay_;
    delay_ = nullptr;
}

} // namespace tovra::shell
