#pragma once
// The confirmation that an order is paid and what a paid order changes: one
// look at the order in the service's list, the refresh a paid order needs
// (its list, the account, a fresh runtime profile for the new plan, the
// traffic and invite records) with the text that says how it went, and the
// background watch left on an order whose payment dialog closed before the
// service confirmed it. The purchase flow owns one.
#include "pages/tovra/brand/tovra_webview_load_guard.h"

#include "gateway/gateway_records.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace tovra::pages::account {
class TovraShellState;
} // namespace tovra::pages::account

namespace tovra::pages::checkout {

class OrderCompletion : public QObject {
    Q_OBJECT
public:
    using TimerFactory = std::function<std::unique_ptr<brand::OneShotTimer>()>;

    explicit OrderCompletion(QObject* parent = nullptr);

    void setShellState(account::TovraShellState* state) { state_ = state; }
    void setTimers(TimerFactory timers) { timers_ = std::move(timers); }

    // One look at the order in the service's list (for the current session);
    // when it is done, everything a paid order changes is refreshed first.
    QCoro::Task<bool> syncOrderCompletion(QString tradeNo);
    QCoro::Task<QString> refreshAfterPayment(GatewaySession session);
    // A background watch on the order while the same session is shown; says
    // so once the service reports it paid.
    void pollOrderCompletion(GatewaySession session, QString tradeNo);

    // The text of the last confirmed payment; none before one, after a new
    // checkout and after a sign-out.
    const std::optional<QString>& completionText() const { return completionText_; }
    void forgetCompletionText() { completionText_.reset(); }
    // Background watches still running.
    int watches() const { return watches_; }

private:
    QPointer<account::TovraShellState> state_;
    TimerFactory timers_ = brand::makeQtOneShotTimer;
    std::optional<QString> completionText_;
    int watches_ = 0;
};

} // namespace tovra::pages::checkout
