#pragma once
// The pending-order dialog's backend: one unpaid order of the user, the
// payment methods on offer, and the user's choice: pay it (with a method)
// or cancel it. The caller makes it with the session and the order, shows
// PendingOrderDialog.qml with it, and acts on result() once it finished:
//
//   auto* model = new PendingOrderDialogModel(gateway, session, order);
//   // QML: PendingOrder.showPendingOrderDialog(context, model)
//   co_await qCoro(model, &PendingOrderDialogModel::finished);
//   std::optional<PendingOrderResult> choice = model->result();   // none: closed
//
// The dialog itself cancels or pays nothing. Method answers that arrive
// after it finished are dropped.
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

enum class PendingOrderActionType { pay, cancel };

struct PendingOrderResult {
    PendingOrderActionType action = PendingOrderActionType::cancel;
    // Only for pay: the chosen method, none when there was none to choose.
    std::optional<QString> methodId;

    bool operator==(const PendingOrderResult&) const = default;

    // The one result for cancelling.
    static const PendingOrderResult cancelled;
};

class PendingOrderDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the caller with the session and the order")
    // The order's plan name; empty when it has none.
    Q_PROPERTY(QString planName READ planName CONSTANT)
    // The trade number, "--" when the order has none.
    Q_PROPERTY(QString tradeNo READ tradeNo CONSTANT)
    Q_PROPERTY(QString amountText READ amountText CONSTANT)
    // [{name, icon, selected}] in the service's order.
    Q_PROPERTY(QVariantList methods READ methods NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool done READ done NOTIFY finished)

public:
    PendingOrderDialogModel(GatewayClient& gateway, GatewaySession session, GatewayOrder order,
                            QObject* parent = nullptr);
    ~PendingOrderDialogModel() override;

    // Starts the method load; only the first call does anything.
    Q_INVOKABLE void start();
    // A tap on the chip at `index`; out of range: nothing.
    Q_INVOKABLE void selectMethod(int index);
    // "继续支付": finishes with pay, unless a method must still be chosen.
    Q_INVOKABLE void pay();
    // "取消旧订单": finishes with the cancel result.
    Q_INVOKABLE void cancelOrder();
    // The close button or a dismissal: finishes without a result.
    Q_INVOKABLE void close();
    // The result for script callers: {action: "pay" | "cancel", methodId}
    // or undefined.
    Q_INVOKABLE QVariant resultValue() const;

    QString planName() const { return order_.planName.value_or(QString()); }
    QString tradeNo() const;
    QString amountText() const;
    QVariantList methods() const;
    bool loading() const { return loading_; }
    bool done() const { return done_; }
    std::optional<QString> selectedMethodId() const { return selectedMethodId_; }
    const std::optional<PendingOrderResult>& result() const { return result_; }

Q_SIGNALS:
    void changed();
    // Emitted once, when the dialog ends.
    void finished();

private:
    QCoro::Task<void> loadMethods();
    void finish(std::optional<PendingOrderResult> result);

    QPointer<GatewayClient> gateway_;
    GatewaySession session_;
    GatewayOrder order_;
    bool started_ = false;
    QList<GatewayPaymentMethod> methods_;
    std::optional<QString> selectedMethodId_;
    bool loading_ = true;
    bool done_ = false;
    std::optional<PendingOrderResult> result_;
};

} // namespace tovra::pages::checkout
