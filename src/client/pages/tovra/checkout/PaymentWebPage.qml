// The payment page in the embedded browser: a transparent view that opens
// pop-ups in itself and reports its loading and its addresses to the
// dialog's state, and loads again when the state asks.
import QtQuick
import QtWebEngine

WebEngineView {
    id: view

    // The PaymentWebDialogState of the dialog.
    property var payment: null

    backgroundColor: "transparent"

    onNewWindowRequested: request => request.openIn(view)

    onUrlChanged: {
        if (view.payment)
            view.payment.addressChanged(view.url.toString());
    }

    onLoadingChanged: info => {
        if (!view.payment)
            return;
        switch (info.status) {
        case WebEngineView.LoadStartedStatus:
            view.payment.loadingStarted();
            break;
        case WebEngineView.LoadSucceededStatus:
            view.payment.loadingCompleted();
            break;
        case WebEngineView.LoadFailedStatus:
            view.payment.loadFailed(info.errorDomain, info.errorCode);
            break;
        default:
            view.payment.loadingStopped();
            break;
        }
    }

    Connections {
        target: view.payment
        function onReloadRequested() { view.reload(); }
    }
}
