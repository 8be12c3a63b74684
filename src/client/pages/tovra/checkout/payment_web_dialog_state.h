#pragma once
// The state of one payment dialog: the order's payment page in the embedded
// browser, its load progress and errors, the provider's return page, and
// the order's status at the service, checked every 5 s and on request. The
// order flow makes it with the order, the payment address and the status
// check, and shows it in PaymentWebDialog.qml; the dialog's page reports what
// the browser does and the view shows what is here.
//
// The dialog ends with true once the service reports the order paid
// (`finished`), or with false when the user closes it. After dismiss() (the
// dialog has closed) nothing here changes any more: late browser events,
// timers and status answers are dropped.
#include "pages/tovra/brand/tovra_webview_load_guard.h"
#include "gateway/gateway_records.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace tovra::shell {

class PaymentWebDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the order flow with the order and its status check")
    Q_PROPERTY(QString title READ title CONSTANT)
    // "订单号 <trade number> · <amount>".
    Q_PROPERTY(QString orderLine READ orderLine CONSTANT)
    Q_PROPERTY(QString paymentUrl READ paymentUrl CONSTANT)
    // The address for the embedded page: empty while it must not be shown
    // (no browser in this build, or an address that is not http or https
    // with a host).
    Q_PROPERTY(QString pageAddress READ pageAddress CONSTANT)
    // Whether "open in the browser" may open the address.
    Q_PROPERTY(bool openable READ openable CONSTANT)
    Q_PROPERTY(bool browserAvailable READ browserAvailable CONSTANT)
    Q_PROPERTY(bool initialised READ initialised NOTIFY changed)
    Q_PROPERTY(int progress READ progress NOTIFY changed)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(bool manualChecking READ manualChecking NOTIFY changed)
    Q_PROPERTY(bool completed READ completed NOTIFY changed)
    Q_PROPERTY(bool showingReturn READ showingReturn NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    // Empty while no error is shown.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    // True when the service reports the order paid; may throw.
    using StatusCheck = std::function<QCoro::Task<bool>()>;
    using TimerFactory = std::function<std::unique_ptr<OneShotTimer>()>;

    static constexpr std::chrono::milliseconds statusInterval{5000};
    static constexpr std::chrono::milliseconds closeDelay{650};

    // Starts the status checks at once. `browserAvailable` and `makeTimer`
    // (the error wait, the status interval and the close delay) are for tests.
    PaymentWebDialogState(GatewayOrder order, QString paymentUrl, StatusCheck statusCheck, bool browserAvailable = true,
                          const TimerFactory& makeTimer = makeQtOneShotTimer, QObject* parent = nullptr);
    ~PaymentWebDialogState() override;

    const GatewayOrder& order() const { return order_; }
    QString title() const;
    QString orderLine() const;
    QString paymentUrl() const { return paymentUrl_; }
    QString pageAddress() const { return browserAvailable_ && openable_ ? paymentUrl_ : QString(); }
    bool openable() const { return openable_; }
    bool browserAvailable() const { return browserAvailable_; }
    bool initialised() const { return initialised_; }
    int progress() const { return progress_; }
    bool checking() const { return checking_; }
    bool manualChecking() const { return manualChecking_; }
    bool completed() const { return completed_; }
    bool showingReturn() const { return showingReturn_; }
    QString statusText() const { return statusText_; }
    QString errorText() const { return errorText_; }
    bool shown() const { return shown_; }

    // The embedded page exists and was given the address.
    Q_INVOKABLE void pageCreated();
    // The embedded page could not be created; `description` says why.
    Q_INVOKABLE void pageFailed(const QString& description);
    Q_INVOKABLE void loadingStarted();
    Q_INVOKABLE void loadingCompleted();
    Q_INVOKABLE void loadingStopped();
    // A load failed, as the browser engine reports it (see webErrorStatusOf).
    Q_INVOKABLE void loadFailed(int errorDomain, int errorCode);
    // The page moved to `address`.
    Q_INVOKABLE void addressChanged(const QString& address);

    // One status check; at most one runs at a time.
    Q_INVOKABLE void checkStatus(bool manual = false);
    Q_INVOKABLE void reloadPage();
    Q_INVOKABLE void openExternally() const;
    Q_INVOKABLE void copyUrl() const;
    // The dialog has closed: everything stops.
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void changed();
    // The page should load its address again.
    void reloadRequested();
    // The order is paid: the dialog closes with `paid`.
    void finished(bool paid);

private:
    void showReturnConfirmation();
    void armStatusTimer();
    void statusTick();
    QCoro::Task<void> runCheck(bool manual);
    void notify();

    GatewayOrder order_;
    QString paymentUrl_;
    StatusCheck statusCheck_;
    bool openable_ = false;
    bool browserAvailable_ = false;
    TovraWebViewLoadErrorDelay* delay_ = nullptr;
    std::unique_ptr<OneShotTimer> statusTimer_;
    std::unique_ptr<OneShotTimer> closeTimer_;
    bool shown_ = true;
    bool initialised_ = false;
    int progress_ = 0;
    bool checking_ = false;
    bool manualChecking_ = false;
    bool completed_ = false;
    bool showingReturn_ = false;
    QString statusText_;
    QString errorText_;
};

// Shown in place of the payment page when its address is not http or https
// with a host.
inline const QString unusablePaymentAddressText = QStringLiteral("支付链接无效，无法打开。");

} // namespace tovra::shell
