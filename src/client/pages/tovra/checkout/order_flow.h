#pragma once
// Buying and paying: the plan list, a purchase (the checkout page, the
// order, its checkout and the payment page inside the client), the pending
// order the service refuses a new one for, the confirmation that the order
// is paid and what it changes (the account, the runtime profile, the lists;
// its own object, OrderCompletion), the traffic-reset pack and the early
// start of the next traffic period.
//
// One purchase at a time: from the checkout page on until the payment dialog
// has closed, another buy or new-period request only says
// "订单处理中，请稍候". An order counts as paid when the service says so (its
// order list shows it done, or the checkout answer says the service settled
// it, checkoutType -1) or when it has nothing to pay and no payment page. A
// payment dialog closed before that leaves a
// background watch on the order (up to 24 checks, 5 s apart).
//
// The flow opens its screens in the shell state's dialog host and waits on
// each (at most screenLimit): the checkout page, the pending-order dialog
// and the payment dialog, each made with the model it acts on, which closes
// it once finished. The view makes the flow for its shell state, which it
// then serves, and hands it the pages' purchase requests:
//
//   OrderFlow { id: orders; shellState: theState }
//   TovraStorePage { onBuy: plan => orders.buy(plan) }
#include "pages/tovra/checkout/checkout_page_model.h"
#include "pages/tovra/checkout/order_completion.h"
#include "pages/tovra/checkout/payment_address.h"
#include "pages/tovra/account/order_actions.h"
#include "pages/tovra/checkout/payment_web_dialog_state.h"
#include "pages/tovra/checkout/pending_order_dialog_model.h"

#include "pages/tovra/account/tovra_shell_state.h"

#include "common/json.h"
#include "pages/tovra/brand/tovra_webview_load_guard.h"
#include "gateway/gateway_records.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tovra::pages::account {
class TovraShellState;
} // namespace tovra::pages::account

namespace tovra::pages::checkout {

// The service refused a new order because an unpaid one exists.
bool isPendingOrderError(std::exception_ptr error);
bool isPendingOrderText(const QString& text);

class OrderFlow : public QObject, public account::OrderActions {
    Q_OBJECT
    QML_ELEMENT
    // The state whose commerce requests this flow serves; set once.
    Q_PROPERTY(
        tovra::pages::account::TovraShellState* shellState READ shellState WRITE setShellState NOTIFY shellStateChanged)

public:
    using TimerFactory = std::function<std::unique_ptr<brand::OneShotTimer>()>;
    // How long a screen of the flow may stay open before the flow gives up
    // on it (as if closed without a choice).
    static constexpr std::chrono::minutes screenLimit{60};

    explicit OrderFlow(QObject* parent = nullptr);
    ~OrderFlow() override;

    account::TovraShellState* shellState() const { return state_; }
    void setShellState(account::TovraShellState* state);

    // Requests of the pages, started without waiting: the store's buy with
    // a plan the store shows (a map with its id), the home page's
    // traffic-reset pack (for the account's own plan when none is given)
    // and its early new period.
    Q_INVOKABLE void buy(const QVariant& plan);
    Q_INVOKABLE void buyResetPack(const QVariant& plan);
    Q_INVOKABLE void startNewPeriod();
    void startLoadPlans() override;

    QCoro::Task<void> loadPlans();
    // The whole purchase of one plan; `periods` defaults to the plan's own.
    QCoro::Task<void> createOrder(GatewayPlan plan, std::optional<QList<account::PlanPeriod>> periods = std::nullopt,
                                  std::optional<account::PlanPeriod> initialPeriod = std::nullopt);
    // True when the error was a pending-order refusal and the pending order
    // was shown.
    QCoro::Task<bool> handleOrderFailure(GatewaySession session, std::exception_ptr error);
    QCoro::Task<void> checkoutOrder(GatewaySession session, GatewayOrder order, std::optional<QString> methodId);
    QCoro::Task<void> openPaymentInApp(GatewaySession session, GatewayOrder order, QString paymentUrl);
    // The pending-order dialog and the choice made in it: cancel, or pay.
    QCoro::Task<bool> openPendingOrderDialog(GatewaySession session, GatewayOrder order) override;
    // The confirmation of a payment and what it changes (see there).
    OrderCompletion* completion() const { return completion_; }
    QCoro::Task<void> openNewPeriod();
    QCoro::Task<void> buyResetTraffic(GatewayPlan plan);

    // Background watches still running.
    int watches() const { return completion_->watches(); }
    // For tests: the timers of the watches and payment dialogs, and whether
    // the payment dialog has a browser.
    void setTimers(TimerFactory timers);
    void setBrowserAvailable(bool available) { browserAvailable_ = available; }

Q_SIGNALS:
    void shellStateChanged();
    // A purchase or new-period request has ended (tests and logs).
    void ended();

private:
    QCoro::Task<void> tell(QString title, QString text);
    void setBusy(bool busy);
    // The session a purchase or new-period request starts with; none (and
    // "订单处理中，请稍候" while one runs) when it cannot start.
    std::optional<GatewaySession> purchaseSession() const;
    void retire(QObject* screen);

    QPointer<account::TovraShellState> state_;
    TimerFactory timers_ = brand::makeQtOneShotTimer;
    bool browserAvailable_ = true;
    // The checkout page of a purchase is open (the busy flag comes after it).
    bool choosing_ = false;
    OrderCompletion* completion_ = nullptr;
};

} // namespace tovra::pages::checkout
