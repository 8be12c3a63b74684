.pragma library
.import "qrc:/Tovra/Pages/Brand/dialog/dialogs.js" as Dialogs

// Opens the support chat over the window of `context` (any item in it).
// The promise settles when the dialog has closed; it has no value.
function showSupportDialog(context) {
    return Dialogs.showDialog("qrc:/Tovra/Pages/Support/SupportWebDialog.qml", context, {})
        .then(() => undefined);
}
