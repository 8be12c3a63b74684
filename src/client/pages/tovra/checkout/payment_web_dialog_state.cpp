/*
 * Drives one payment dialog from its first status check to its end. Checks start from the 5 s
 * timer, from the user or from the provider's return page, and all go through checkStatus, which
 * lets one run at a time. A paid answer stops the timer, shows the closing text and emits
 * finished(true) after a short delay. Since answers and timers can arrive after the dialog has
 * closed, the steps that change state first test that the page is still active.
 */
#include "pages/tovra/checkout/payment_web_dialog_state.h"

#include "pages/tovra/checkout/payment_return.h"

#include "actions/detached_task.h"
#include "pages/tovra/brand/tovra_money.h"
#include "pages/tovra/brand/gateway_error_texts.h"
#include "pages/tovra/account/tovra_shell_services.h"
#include "views/frame_services.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace tovra::pages::checkout {

namespace {

const QString refreshingText = u"正在刷新订单状态..."_s;

// The dialog offers to copy its link: the way to pay without a browser to
// hand. Said in the dialog's own language, whatever the interface's, and
// naming its copy button as it shows: an icon at the top right, whose
// tooltip is 复制支付链接.
QString paymentOpenFailedText()
{
    return u"无法打开浏览器，请点击右上角的复制按钮（复制支付链接），再到浏览器中打开链接完成支付。"_s;
}

} // namespace

// makeTimer is called three times, so the page's own wait, the status interval and the close delay
// run independently and starting one does not replace another's callback. The payment address
// moves into the base and is read back through address().
PaymentWebDialogState::PaymentWebDialogState(GatewayOrder order, QString paymentUrl, StatusCheck statusCheck,
                                             bool browserAvailable, const TimerFactory& makeTimer, QObject* parent)
    : brand::EmbeddedPageState(std::move(paymentUrl), browserAvailable, makeTimer(),
                               {unusablePaymentAddressText, windowsPaymentWebViewInitError, paymentLoadErrorText,
                                u"openPayment"_s, paymentOpenFailedText},
                               parent),
      order_(std::move(order)), statusCheck_(std::move(statusCheck)), statusTimer_(makeTimer()),
      closeTimer_(makeTimer()), statusText_(u"支付完成后客户端会自动刷新套餐，也可以手动刷新状态。"_s)
{
    armStatusTimer();
}

PaymentWebDialogState::~PaymentWebDialogState()
{
    // Both callbacks capture this, so neither may fire once destruction has begun.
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
    return u"订单号 "_s + (tradeNo.isEmpty() ? u"--"_s : tradeNo) + u" · "_s
           + brand::tovraMoneyFromCents(order_.totalAmount);
}

void PaymentWebDialogState::notify() { Q_EMIT changed(); }

PageFrame& PaymentWebDialogState::pageFrame() const { return account::TovraShellServices::frameOf(this); }

void PaymentWebDialogState::armStatusTimer()
{
    statusTimer_->start(statusInterval, [this] { statusTick(); });
}

void PaymentWebDialogState::statusTick()
{
    if (!pageActive() || completed_)
        return;
    // This does not wait for the answer, so a slow check can outlast the interval. One started at
    // 5 s and answered at 12 s makes the tick at 10 s do nothing, and the next check starts at 15
    // s. A check that answers at once may complete the order inside this call, hence the second
    // test before re-arming.
    checkStatus(false);
    // Re-armed last: the timer's callback, which runs this, is replaced.
    if (pageActive() && !completed_)
        armStatusTimer();
}

void PaymentWebDialogState::addressChanged(const QString& address)
{
    if (!pageActive())
        return;
    if (isPaymentReturnUrl(address, paymentUrl(), order_.tradeNo)) {
        showReturnConfirmation();
        return;
    }
    // Moving on from a return page to any other page takes the return pane away again.
    showingReturn_ = false;
    setPage(initialised(), progress(), clearedError());
    notify();
}

void PaymentWebDialogState::showReturnConfirmation()
{
    if (!pageActive() || completed_)
        return;
    // Reaching the return page does not prove payment: completed_ is set only by the service's
    // answer to the check started below.
    showingReturn_ = true;
    setPage(initialised(), 100, clearedError());
    statusText_ = u"已返回支付结果，正在确认订单状态..."_s;
    notify();
    checkStatus(true);
}

void PaymentWebDialogState::checkStatus(bool manual)
{
    if (completed_ || !pageActive())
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
    // The dialog can be destroyed while the check is awaited, so no member may be touched
    // afterwards until self has been tested. That is why a failure is only stored in the catch
    // block.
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
    if (!self || !self->pageActive())
        co_return;
    if (failure) {
        statusText_ = manual ? brand::friendlyGatewayError(failure) : u"订单状态暂时刷新失败，稍后会继续自动检查。"_s;
    } else if (paid) {
        // From here on ticks and further checks return early, so a later unpaid or failed answer
        // cannot undo the paid state.
        completed_ = true;
        checking_ = false;
        manualChecking_ = false;
        statusTimer_->stop();
        statusText_ = u"支付已完成，正在刷新客户端数据..."_s;
        notify();
        // The delay of 650 ms leaves the paid text visible for a moment. A dismiss() within that
        // time stops this timer, and finished is then not emitted.
        closeTimer_->start(closeDelay, [this] {
            if (!pageActive())
                return;
            stopPage();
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
    if (!pageActive())
        return;
    // The browser belongs to the view, so this only resets what is shown and asks for the reload
    // by signal.
    showingReturn_ = false;
    setPage(initialised(), 0, clearedError());
    notify();
    Q_EMIT reloadRequested();
}

void PaymentWebDialogState::copyUrl() const
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(paymentUrl());
    account::TovraShellServices::frameOf(this).showNotifier(u"支付链接已复制"_s);
}

void PaymentWebDialogState::dismiss()
{
    stopPage();
    statusTimer_->stop();
    closeTimer_->stop();
    // Repeated calls stop the timers again without harm, but the signal goes out once.
    if (!dismissed_) {
        dismissed_ = true;
        Q_EMIT dismissed();
    }
}

} // namespace tovra::pages::checkout
