#pragma once
// What the shell state and the account actions ask of the purchase flow,
// which lives above them (it shows the checkout, pending-order and payment
// screens): the flow registers itself with the state it works for.
#include "gateway/gateway_records.h"

#include <qcoro/qcorotask.h>

namespace tovra::pages::account {

class OrderActions {
public:
    virtual ~OrderActions() = default;
    // The store's plans, loaded without waiting.
    virtual void startLoadPlans() = 0;
    // The pending-order dialog for the order and what the user chose there.
    virtual QCoro::Task<bool> openPendingOrderDialog(GatewaySession session, GatewayOrder order) = 0;
};

} // namespace tovra::pages::account
