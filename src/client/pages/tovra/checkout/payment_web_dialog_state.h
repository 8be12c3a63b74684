#pragma once
// The state of one payment dialog: the order's payment page in the embedded
// browser with its load progress and errors (see EmbeddedPageState), the
// provider's return page, and the order's status at the service, checked
// every 5 s and on request. The order flow makes it with the order, the
// payment address and the status check, and shows it in PaymentWebDialog.qml;
// the dialog's page reports what the browser does and the view shows what is
// here.
//
// The dialog ends with true once the service reports the order paid
// (`finished`), or with false when the user closes it. After dismiss() (the
// dialog has closed) nothing here changes any more: late browser events,
// timers and status answers are dropped.
#include "pages/tovra/brand/embedded_page_state.h"
#include "gateway/gateway_records.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace tovra::pages::checkout {

class PaymentWebDialogState : public brand::EmbeddedPageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the order flow with the order and its status check")
    Q_PROPERTY(QString title READ title CONSTANT)
    // "订单号 <trade number> · <amount>".
    Q_PROPERTY(QString orderLine READ orderLine CONSTANT)
    Q_PROPERTY(QString paymentUrl READ paymentUrl CONSTANT)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(bool manualChecking READ manualChecking NOTIFY changed)
    Q_PROPERTY(bool completed READ completed NOTIFY changed)
    Q_PROPERTY(bool showingReturn READ showingReturn NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)

public:
    // True when the service reports the order paid; may throw.
    using StatusCheck = std::function<QCoro::Task<bool>()>;
    using TimerFactory = std::function<std::unique_ptr<brand::OneShotTimer>()>;

    static constexpr std::chrono::milliseconds statusInterval{5000};
    static constexpr std::chrono::milliseconds closeDelay{650};

    // Starts the status checks at once. `browserAvailable` and `makeTimer`
    // (the error wait, the status interval and the close delay) are for tests.
    PaymentWebDialogState(GatewayOrder order, QString paymentUrl, StatusCheck statusCheck, bool browserAvailable = true,
                          const TimerFactory& makeTimer = brand::makeQtOneShotTimer, QObject* parent = nullptr);
    ~PaymentWebDialogState() override;

    const GatewayOrder& order() const { return order_; }
    QString title() const;
    QString orderLine() const;
    QString paymentUrl() const { return address(); }
    bool checking() const { return checking_; }
    bool manualChecking() const { return manualChecking_; }
    bool completed() const { return completed_; }
    bool showingReturn() const { return showingReturn_; }
    QString statusText() const { return statusText_; }
    bool shown() const { return pageActive(); }

    // The page moved to `address`: a return page of the provider shows the
    // return pane and asks the service.
    void addressChanged(const QString& address) override;

    // One status check; at most one runs at a time.
    Q_INVOKABLE void checkStatus(bool manual = false);
    Q_INVOKABLE void reloadPage();
    Q_INVOKABLE void copyUrl() const;
    // The dialog has closed: everything stops.
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    // The order is paid: the dialog closes with `paid`.
    void finished(bool paid);
    // The dialog has closed (dismiss()), however it ended; once.
    void dismissed();

protected:
    PageFrame& pageFrame() const override;

private:
    void showReturnConfirmation();
    void armStatusTimer();
    void statusTick();
    QCoro::Task<void> runCheck(bool manual);
    void notify();

    GatewayOrder order_;
    StatusCheck statusCheck_;
    std::unique_ptr<brand::OneShotTimer> statusTimer_;
    std::unique_ptr<brand::OneShotTimer> closeTimer_;
    bool dismissed_ = false;
    bool checking_ = false;
    bool manualChecking_ = false;
    bool completed_ = false;
    bool showingReturn_ = false;
    QString statusText_;
};

// Shown in place of the payment page when its address is not http or https
// with a host.
inline const QString unusablePaymentAddressText = QStringLiteral("支付链接无效，无法打开。");

} // namespace tovra::pages::checkout
