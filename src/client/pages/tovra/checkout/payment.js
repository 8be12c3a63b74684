.pragma library
.import "qrc:/Tovra/Pages/Brand/dialog/dialogs.js" as Dialogs

// Shows the payment dialog for `payment` (a PaymentWebDialogState) over the
// window of `context` (any item in it). The promise settles with true once
// the service has reported the order paid, and with false when the user
// closed the dialog.
function showPaymentDialog(context, payment) {
    return Dialogs.showDialog("qrc:/Tovra/Pages/Checkout/PaymentWebDialog.qml", context, { payment: payment })
        .then(result => result === true);
}
