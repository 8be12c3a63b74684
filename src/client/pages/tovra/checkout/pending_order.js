.pragma library
.import "qrc:/Tovra/Pages/Brand/dialog/dialogs.js" as Dialogs

// Shows the pending-order dialog for `model` (a PendingOrderDialogModel)
// over the window of `context` (any item in it). The promise settles once
// the dialog has closed, with {action: "pay" | "cancel", methodId}, or
// undefined when it was closed without a choice.
function showPendingOrderDialog(context, model) {
    return Dialogs.showDialog("qrc:/Tovra/Pages/Checkout/PendingOrderDialog.qml", context, { model: model })
        .then(() => model.resultValue());
}
