/*
 * Runs purchases from the tap to the final message: plan orders, reset packs, orders left unpaid
 * and the early start of a new period. A purchase passes one gate for session and busy state,
 * opens the checkout page, creates the order, then checks it out, which leads to a payment dialog,
 * an immediate success or a background watch. The dialogs' models are children of the flow and are
 * deleted a little after their dialog closes. Methods are coroutines started detached, so after an
 * await they check that the flow still exists before touching it.
 */
#include "pages/tovra/checkout/order_flow.h"

#include "pages/tovra/brand/gateway_error_texts.h"
#include "pages/tovra/account/plan_helpers.h"
#include "pages/tovra/account/shell_account_actions.h"
#include "pages/tovra/account/tovra_shell_state.h"

#include "actions/detached_task.h"
#include "gateway/gateway_client.h"
#include "gateway/tovra_new_period_errors.h"
#include "pages/tovra/account/tovra_shell_services.h"
#include "views/frame_services.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace tovra::pages::checkout {

namespace {

const QString busyText = u"订单处理中，请稍候"_s;

// A screen's model outlives its view's last look at it by a little.
constexpr std::chrono::seconds retireDelay{5};

// A missing trade number and an empty one are treated alike; the order cannot be checked out,
// cancelled or watched without it.
bool hasTradeNo(const GatewayOrder& order) { return order.tradeNo && !order.tradeNo->isEmpty(); }

GatewayException badTradeNo() { return GatewayException(u"订单号异常，请稍后重试"_s); }

} // namespace

// Recognises the service's refusal by its wording, as a plain substring search on the lower-cased
// text. "You have an Unpaid order" matches through "unpaid"; the bare words "unpaid" and "pending"
// already cover the longer phrases that contain them.
bool isPendingOrderText(const QString& text)
{
    const QString lower = text.toLower();
    static const QStringList keywords{u"未付款"_s,     u"未支付"_s,        u"开通中"_s,         u"待付款"_s,
                                      u"待处理订单"_s, u"open order"_s,    u"existing order"_s, u"unpaid order"_s,
                                      u"unpaid"_s,     u"pending order"_s, u"pending"_s};
    return std::any_of(keywords.cbegin(), keywords.cend(), [&](const QString& k) { return lower.contains(k); });
}

bool isPendingOrderError(std::exception_ptr error) { return isPendingOrderText(ErrorParts::of(error).text); }

OrderFlow::OrderFlow(QObject* parent) : QObject(parent), completion_(new OrderCompletion(this)) {}

void OrderFlow::setTimers(TimerFactory timers)
{
    // Copied here before the original is moved on, since the payment dialog and the background
    // watches both make their timers from this factory.
    timers_ = timers;
    completion_->setTimers(std::move(timers));
}

OrderFlow::~OrderFlow()
{
    // Clears the registration only while it still names this flow, so another one registered since
    // then stays in place.
    if (state_ && state_->orderActions() == this)
        state_->setOrderActions(nullptr);
}

void OrderFlow::setShellState(account::TovraShellState* state)
{
    // The first state given is kept: a second call, or a null one, changes nothing, so the
    // connection below is made once.
    if (state_ || !state)
        return;
    state_ = state;
    // It lives as long as the state it works for, and no longer.
    setParent(state);
    state->setOrderActions(this);
    completion_->setShellState(state);
    // A sign-out forgets the last payment's text.
    connect(state->session(), &account::TovraShellSession::signedInChanged, this, [this] {
        if (!state_->session()->signedIn())
            completion_->forgetCompletionText();
    });
    Q_EMIT shellStateChanged();
}

void OrderFlow::buy(const QVariant& shown)
{
    if (!state_)
        return;
    GatewayPlan plan = account::planFromShown(shown, state_->planList());
    // The id is read here, before the plan is moved into the coroutine on the next line.
    state_->requested(u"createOrder"_s, {plan.id});
    runDetached(createOrder(std::move(plan)), u"createOrder"_s);
}

void OrderFlow::buyResetPack(const QVariant& shown)
{
    if (!state_)
        return;
    const QList<GatewayPlan>& plans = state_->planList();
    const std::optional<GatewayPlan> own = account::currentPlan(state_->accountState()->current(), plans);
    GatewayPlan asked = account::planFromShown(shown, plans);
    // A shown plan with an id wins; the account's own plan steps in only when what was shown has
    // none.
    GatewayPlan plan = asked.id.isEmpty() && own ? *own : std::move(asked);
    state_->requested(u"buyResetTraffic"_s, {plan.id});
    runDetached(buyResetTraffic(std::move(plan)), u"buyResetTraffic"_s);
}

void OrderFlow::startNewPeriod()
{
    if (!state_)
        return;
    state_->requested(u"openNewPeriod"_s);
    runDetached(openNewPeriod(), u"openNewPeriod"_s);
}

void OrderFlow::startLoadPlans()
{
    // Runs on a later pass of the event loop instead of inside the caller, and is dropped if the
    // flow is deleted before then.
    QTimer::singleShot(0, this, [this] { runDetached(loadPlans(), u"loadPlans"_s); });
}

void OrderFlow::setBusy(bool busy)
{
    if (!state_)
        return;
    if (account::ShellStoreData* store = state_->shownStoreData())
        store->setOrderBusy(busy);
}

// The gate in front of a purchase. No session, services or mounted shell ends it silently, while a
// purchase already under way is told to the user. Both flags are needed: choosing_ covers the time
// the checkout page is open, the store's busy flag the time after it.
std::optional<GatewaySession> OrderFlow::purchaseSession() const
{
    if (!state_)
        return std::nullopt;
    const std::optional<GatewaySession> session = state_->session()->current();
    if (!session || !state_->services() || !state_->mounted())
        return std::nullopt;
    if (state_->orderBusy() || choosing_) {
        account::TovraShellServices::frameOf(this).showNotifier(busyText);
        return std::nullopt;
    }
    return session;
}

// The screen is the timer's context object, so nothing fires if it is deleted earlier together
// with its parent.
void OrderFlow::retire(QObject* screen) { QTimer::singleShot(retireDelay, screen, &QObject::deleteLater); }

// Finishes when the message has been closed. Failures to show it end here, so callers can await it
// outside their own try blocks.
QCoro::Task<void> OrderFlow::tell(QString title, QString text)
{
    MessageOptions options;
    options.title = std::move(title);
    try {
        auto showing = account::TovraShellServices::frameOf(this).showMessage(std::move(text), options);
        co_await showing;
    } catch (...) {
        // No window to show it in.
    }
}

QCoro::Task<void> OrderFlow::loadPlans()
{
    if (!state_)
        co_return;
    const std::optional<GatewaySession> session = state_->session()->current();
    account::ShellStoreData* store = state_->shownStoreData();
    // A load already running makes this call do nothing, so two answers do not compete for the
    // same list.
    if (!session || !store || store->plansLoading() || !state_->services())
        co_return;
    QPointer self{this};
    store->setPlansLoading(true);
    try {
        auto loading = state_->services()->gateway().plans(*session);
        QList<GatewayPlan> plans = co_await loading;
        if (!self)
            co_return;
        // The shown store is looked up again after the await, as the one from before may be gone
        // by now.
        if (account::ShellStoreData* shown = state_->shownStoreData())
            shown->setPlanList(std::move(plans));
    } catch (...) {
        // The store shows what it had, or its empty state.
    }
    if (!self)
        co_return;
    // Reached after success and failure alike; otherwise the loading flag would stay set and block
    // later loads.
    if (account::ShellStoreData* shown = state_->shownStoreData())
        shown->setPlansLoading(false);
}

// Takes a purchase through two phases, choosing on the page and then working on the order. Without
// periods the plan's own are offered; a reset pack passes a list of one. Once the page has closed,
// each way out with the flow still alive emits ended().
QCoro::Task<void> OrderFlow::createOrder(GatewayPlan plan, std::optional<QList<account::PlanPeriod>> periods,
                                         std::optional<account::PlanPeriod> initialPeriod)
{
    const std::optional<GatewaySession> session = purchaseSession();
    if (!session)
        co_return;
    const QList<account::PlanPeriod> offered = periods.value_or(account::planPeriods(plan));
    if (offered.isEmpty()) {
        account::TovraShellServices::frameOf(this).showNotifier(u"这个套餐暂无可购买周期"_s);
        co_return;
    }
    QPointer self{this};
    choosing_ = true;
    auto* page = new CheckoutPageModel(state_->services()->gateway(), *session, plan, offered, initialPeriod, this);
    auto closing = state_->openDialog(QUrl(u"qrc:/Tovra/Pages/Checkout/CheckoutDialog.qml"_s),
                                      {{u"model"_s, QVariant::fromValue(page)}}, screenLimit);
    co_await std::move(closing);
    if (!self)
        co_return;
    // Nothing is awaited between here and setBusy(true), so a second purchase cannot slip in
    // between the two flags.
    choosing_ = false;
    // The dialog can close without the page having finished, for example at its limit; that counts
    // as going back.
    if (!page->done())
        page->back();
    // Copied, since the page is handed over for deletion on the next line.
    const std::optional<CheckoutRequest> request = page->result();
    retire(page);
    if (!request || !state_->mounted()) {
        Q_EMIT ended();
        co_return;
    }

    setBusy(true);
    std::exception_ptr failure;
    try {
        auto creating = state_->services()->gateway().createOrder(*session, request->couponCode.value_or(QString()),
                                                                  request->period.key, plan.id);
        const GatewayOrder created = co_await creating;
        if (!self)
            co_return;
        // Covers the payment dialog and the messages too, so the busy flag stays set until the
        // user has closed them.
        auto checking = checkoutOrder(*session, created, request->methodId);
        co_await checking;
    } catch (...) {
        // A co_await is not allowed inside a catch handler, so the failure is kept and dealt with
        // below.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && state_->mounted()) {
        auto handling = handleOrderFailure(*session, failure);
        const bool handled = co_await handling;
        if (!self)
            co_return;
        if (!handled) {
            auto telling = tell(u"下单失败"_s, brand::friendlyGatewayError(failure));
            co_await telling;
            if (!self)
                co_return;
        }
    }
    setBusy(false);
    Q_EMIT ended();
}

// Turns a refusal over an unpaid order into a chance to settle that order. True means a dialog was
// opened for it and the caller stays quiet. False, also when something in here throws, makes the
// caller show the original failure.
QCoro::Task<bool> OrderFlow::handleOrderFailure(GatewaySession session, std::exception_ptr error)
{
    if (!state_)
        co_return false;
    if (!isPendingOrderError(error) || !state_->services())
        co_return false;
    QPointer self{this};
    try {
        auto listing = state_->services()->gateway().orders(session, 0);
        const QList<GatewayOrder> unpaid = co_await listing;
        if (!self || !state_->mounted() || unpaid.isEmpty())
            co_return false;
        auto opening = openPendingOrderDialog(session, unpaid.first());
        const bool shown = co_await opening;
        co_return shown;
    } catch (...) {
        co_return false;
    }
}

// Lets the user pay or cancel the earlier order. It returns true on its ordinary ways out, even
// when the dialog is just closed, because the user has then seen the reason for the refusal; a
// failing request throws instead.
QCoro::Task<bool> OrderFlow::openPendingOrderDialog(GatewaySession session, GatewayOrder order)
{
    if (!state_)
        co_return true;
    if (!state_->services())
        co_return true;
    QPointer self{this};
    auto* dialog = new PendingOrderDialogModel(state_->services()->gateway(), session, order, this);
    auto closing = state_->openDialog(QUrl(u"qrc:/Tovra/Pages/Checkout/PendingOrderDialog.qml"_s),
                                      {{u"model"_s, QVariant::fromValue(dialog)}}, screenLimit);
    co_await std::move(closing);
    if (!self)
        co_return true;
    if (!dialog->done())
        dialog->close();
    const std::optional<PendingOrderResult> choice = dialog->result();
    retire(dialog);
    if (!choice)
        co_return true;
    if (choice->action == PendingOrderActionType::cancel) {
        if (hasTradeNo(order)) {
            auto cancelling = state_->services()->gateway().cancelOrder(session, *order.tradeNo);
            const QString message = co_await cancelling;
            if (!self)
                co_return true;
            // The order list and then the account are reloaded before the service's message
            // appears, so the user reads it over refreshed data.
            auto reloading = state_->accountActions()->loadOrders(true);
            co_await reloading;
            if (!self)
                co_return true;
            auto refreshing = state_->accountActions()->refreshAccount();
            co_await refreshing;
            if (self && state_->mounted())
                account::TovraShellServices::frameOf(this).showNotifier(message, platform::MessageKind::success);
        }
        co_return true;
    }
    // The old order takes the same path as a new one, so no second order is created.
    auto paying = checkoutOrder(session, order, choice->methodId);
    co_await paying;
    co_return true;
}

// Asks the service to check the order out and follows its answer. A payment address in the answer
// comes first, then one in the order as it was passed in. With neither, the order is either
// settled at once or looked up and, if still unpaid, left to a watch.
QCoro::Task<void> OrderFlow::checkoutOrder(GatewaySession session, GatewayOrder order, std::optional<QString> methodId)
{
    // A missing amount counts as 0. A total of 1500 without a method stops here before any
    // request; a total of 0 goes on with an empty method id.
    if (order.totalAmount.value_or(0) > 0 && (!methodId || methodId->isEmpty())) {
        auto telling = tell(u"请选择支付方式"_s, u"这个订单仍需支付，请选择可用支付方式。"_s);
        co_await telling;
        co_return;
    }
    if (!hasTradeNo(order))
        throw badTradeNo();
    if (!state_ || !state_->services())
        co_return;
    const QString tradeNo = *order.tradeNo;
    QPointer self{this};
    // Drops the previous payment's text, so whatever is read further down belongs to this order.
    completion_->forgetCompletionText();
    auto checking = state_->services()->gateway().checkoutOrder(session, methodId.value_or(QString()), tradeNo);
    const GatewayOrder checked = co_await checking;
    if (!self)
        co_return;
    if (const std::optional<QString> url = paymentUrlFromOrder(checked)) {
        // The answer may come without a trade number, and openPaymentInApp throws without one, so
        // the original order then stands in.
        auto paying = openPaymentInApp(session, hasTradeNo(checked) ? checked : order, *url);
        co_await paying;
        co_return;
    }
    if (const std::optional<QString> fallback = paymentUrlFromOrder(order)) {
        auto paying = openPaymentInApp(session, order, *fallback);
        co_await paying;
        co_return;
    }
    // No page to pay on: settled by the service, or nothing to pay, counts as
    // paid; an order that still costs something waits for its payment.
    if (checked.checkoutType == -1 || order.totalAmount.value_or(0) <= 0) {
        // Refreshes straight away, without looking for the order in the list first.
        auto refreshing = completion_->refreshAfterPayment(session);
        const QString text = co_await refreshing;
        if (!self)
            co_return;
        auto telling = tell(u"支付成功"_s, text);
        co_await telling;
        co_return;
    }
    bool paid = false;
    try {
        auto syncing = completion_->syncOrderCompletion(tradeNo);
        paid = co_await syncing;
    } catch (...) {
        // Asked again by the watch.
    }
    if (!self)
        co_return;
    if (paid) {
        auto telling = tell(u"支付成功"_s, completion_->completionText().value_or(u"支付完成，套餐信息已刷新"_s));
        co_await telling;
        co_return;
    }
    // Started before the message, so the watch already counts its first interval while the message
    // is open.
    completion_->pollOrderCompletion(session, tradeNo);
    auto telling = tell(u"待付款"_s, u"订单号："_s + tradeNo + u"，请在支付页完成付款。"_s);
    co_await telling;
}

// Shows the payment page and waits until it closes. A payment confirmed by then is announced here;
// otherwise the order is handed to a background watch.
QCoro::Task<void> OrderFlow::openPaymentInApp(GatewaySession session, GatewayOrder order, QString paymentUrl)
{
    if (!hasTradeNo(order))
        throw badTradeNo();
    const QString tradeNo = *order.tradeNo;
    QPointer self{this};
    auto* payment = new PaymentWebDialogState(
        order, paymentUrl, [this, tradeNo] { return completion_->syncOrderCompletion(tradeNo); }, browserAvailable_,
        timers_, this);
    bool paid = false;
    // Writes into a local of this coroutine. Once true it stays true, so a later finished(false)
    // cannot undo a confirmed payment.
    connect(payment, &PaymentWebDialogState::finished, this, [&paid](bool done) { paid = paid || done; });
    auto closing = state_->openDialog(QUrl(u"qrc:/Tovra/Pages/Checkout/PaymentWebDialog.qml"_s),
                                      {{u"payment"_s, QVariant::fromValue(payment)}}, screenLimit);
    co_await std::move(closing);
    if (!self)
        co_return;
    // A dialog that went without closing it (its limit, the view's end): it
    // is closed now.
    payment->dismiss();
    // Comes after dismiss(), whose signal should still count, and before this coroutine ends: the
    // payment object lives on for retireDelay, while the local it would write to does not.
    disconnect(payment, nullptr, this, nullptr);
    retire(payment);
    if (paid) {
        if (state_->mounted())
            account::TovraShellServices::frameOf(this).showNotifier(
                completion_->completionText().value_or(u"支付完成，套餐信息已刷新"_s));
        co_return;
    }
    completion_->pollOrderCompletion(session, tradeNo);
}

QCoro::Task<void> OrderFlow::buyResetTraffic(GatewayPlan plan)
{
    if (!plan.resetPrice) {
        account::TovraShellServices::frameOf(this).showNotifier(u"当前套餐暂不支持重置流量包"_s);
        co_return;
    }
    // The key is the one CheckoutPageModel::resetPack() compares with, which is how the page knows
    // what it sells. The price is read here, before the plan is moved away.
    const account::PlanPeriod pack{u"reset_price"_s, u"重置流量包"_s, *plan.resetPrice};
    auto buying = createOrder(std::move(plan), QList<account::PlanPeriod>{pack}, pack);
    co_await buying;
}

// Starts the next period early after a confirmation, through the same gate and busy flag as a
// purchase. The account and then the profile are refreshed before the service's message is shown.
QCoro::Task<void> OrderFlow::openNewPeriod()
{
    const std::optional<GatewaySession> session = purchaseSession();
    if (!session)
        co_return;
    QPointer self{this};
    std::optional<QVariant> answer;
    try {
        // The shell's own confirmation, on its dialog frame.
        auto asking = state_->openDialog(QUrl(u"qrc:/Tovra/Pages/Checkout/NewPeriodDialog.qml"_s), {},
                                         account::TovraShellState::dialogLimit);
        answer = co_await asking;
    } catch (...) {
        // No window to ask in: nothing starts.
    }
    if (!self)
        co_return;
    // Only a true answer goes on; a closed dialog, a refusal or a dialog that could not open all
    // end here.
    if (!answer || !answer->toBool() || !state_->mounted()) {
        Q_EMIT ended();
        co_return;
    }
    setBusy(true);
    std::exception_ptr failure;
    try {
        auto starting = state_->services()->gateway().newPeriod(*session);
        const QString message = co_await starting;
        if (!self)
            co_return;
        auto refreshing = state_->accountActions()->refreshAccount();
        co_await refreshing;
        if (!self)
            co_return;
        auto profile = state_->session()->refreshProfile();
        co_await profile;
        if (self && state_->mounted())
            account::TovraShellServices::frameOf(this).showNotifier(message, platform::MessageKind::success);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && state_->mounted()) {
        // A text specific to this request is preferred, with the general one for errors it does
        // not know.
        auto telling =
            tell(u"提前开启失败"_s, tovraNewPeriodErrorMessage(failure).value_or(brand::friendlyGatewayError(failure)));
        co_await telling;
        if (!self)
            co_return;
    }
    setBusy(false);
    Q_EMIT ended();
}

} // namespace tovra::pages::checkout
