/*
 * Finds out whether an order is paid and brings the shell up to date once it is. One look at the
 * service's order list leads, for a done order, into the refresh of orders, account and runtime
 * profile, and the text of that refresh is kept for whoever reports the payment. The background
 * watch repeats the same look on a timer. The work suspends on network calls, so a QPointer tells
 * after an await whether this object still exists.
 */
#include "pages/tovra/checkout/order_completion.h"

#include "pages/tovra/checkout/order_completion_watch.h"

#include "pages/tovra/account/plan_helpers.h"
#include "pages/tovra/account/shell_account_actions.h"
#include "pages/tovra/account/tovra_shell_services.h"
#include "pages/tovra/account/tovra_shell_state.h"
#include "pages/tovra/brand/gateway_error_texts.h"

#include "gateway/gateway_client.h"
#include "views/frame_services.h"

using namespace Qt::StringLiterals;

namespace tovra::pages::checkout {

OrderCompletion::OrderCompletion(QObject* parent) : QObject(parent) {}

// The check holds a plain this. Each round asks the second callback first, and that one answers
// false once self is gone, so the check is not reached after this object's end. Comparing tokens
// ends the watch when another session has taken over.
void OrderCompletion::pollOrderCompletion(GatewaySession session, QString tradeNo)
{
    QPointer self{this};
    auto* watch = OrderCompletionWatch::start([this, tradeNo] { return syncOrderCompletion(tradeNo); },
                                              [self, token = session.accessToken] {
                                                  if (!self || !self->state_ || !self->state_->mounted())
                                                      return false;
                                                  const std::optional<GatewaySession>& current =
                                                      self->state_->session()->current();
                                                  return current && current->accessToken == token;
                                              },
                                              timers_());
    ++watches_;
    connect(watch, &OrderCompletionWatch::completed, this, [this] {
        if (state_ && state_->mounted())
            account::TovraShellServices::frameOf(this).showNotifier(completionText_.value_or(u"订单状态已更新"_s));
    });
    connect(watch, &OrderCompletionWatch::ended, this, [this] { --watches_; });
}

QCoro::Task<bool> OrderCompletion::syncOrderCompletion(QString tradeNo)
{
    if (!state_)
        co_return false;
    const std::optional<GatewaySession> session = state_->session()->current();
    if (!state_->mounted() || !session || !state_->services())
        co_return false;
    QPointer self{this};
    auto listing = state_->services()->gateway().orders(*session);
    const QList<GatewayOrder> orders = co_await listing;
    if (!self)
        co_return false;
    const auto it =
        std::find_if(orders.cbegin(), orders.cend(), [&](const GatewayOrder& o) { return o.tradeNo == tradeNo; });
    if (it == orders.cend())
        co_return false;
    const QString status = it->status.value_or(QString());
    if (status == u"0" || status == u"2")
        co_return false;
    // Statuses 0 and 2 were ruled out above, even with a payment time set. Here either sign is
    // enough: no status but a paidAt above 0 is done, status "3" without paidAt is done, an empty
    // status without paidAt is not.
    const bool done = it->paidAt.value_or(0) > 0 || status == u"1" || status == u"3" || status == u"4";
    if (!done)
        co_return false;
    // The session may have been replaced while the list loaded, so the current one is preferred
    // and the earlier one is the fallback.
    auto refreshing = refreshAfterPayment(state_->session()->current().value_or(*session));
    QString text = co_await refreshing;
    // Still true: the order was found done, only its text has no place to go.
    if (!self)
        co_return true;
    completionText_ = std::move(text);
    co_return true;
}

QCoro::Task<QString> OrderCompletion::refreshAfterPayment(GatewaySession session)
{
    if (!state_)
        co_return u"支付完成"_s;
    QPointer self{this};
    try {
        // Has its own try, so that a failed order list does not keep the account from being
        // fetched.
        auto reloading = state_->accountActions()->loadOrders(true);
        co_await reloading;
    } catch (...) {
        // The list is refreshed again later.
    }
    if (!self)
        co_return u"支付完成"_s;
    try {
        auto fetching = state_->accountState()->fetchAccount(session);
        const GatewayAccount account = co_await fetching;
        if (!self || !state_->mounted() || !state_->session()->current())
            co_return u"支付完成"_s;
        state_->accountState()->showAccount(account);
        // A fresh download of the service's configuration: the new plan's
        // nodes. Not awaited: the core checks and takes it, and a core that
        // is stopped or starting again (the diagnostics' service stop and
        // start) is waited for; the payment is confirmed by the service.
        auto syncing = state_->runtimeProfile()->syncRuntimeProfileForAccount(
            *state_->session()->current(), account, {.forceRuntimeRefresh = true, .silent = true});
        state_->startDetached(std::move(syncing), u"syncRuntimeProfileForAccount"_s);
        state_->accountActions()->startLoadTrafficRecords(true);
        state_->accountActions()->startLoadInviteRecords();
        co_return account::hasActivePlan(account) ? u"支付完成，套餐信息已刷新"_s
                                                  : u"支付完成，套餐稍后生效，请刷新客户端数据"_s;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self)
            state_->accountActions()->startLoadOrders(true);
        // The payment stands whatever the refresh did, so the text still opens with "支付完成" and
        // only its advice differs.
        co_return brand::isAuthExpired(failure) || brand::isRefreshTokenInvalid(failure)
            ? u"支付完成，请稍后刷新查看套餐"_s
            : u"支付完成，套餐刷新暂时失败，请稍后刷新"_s;
    }
}

} // namespace tovra::pages::checkout
