.pragma library

// Opens the support chat over the window of `context` (any item in it).
// The promise settles when the dialog has closed; it has no value.
function showSupportDialog(context) {
    return new Promise((resolve, reject) => {
        const component = Qt.createComponent("qrc:/Tovra/Pages/tovra/support/SupportWebDialog.qml");
        if (component.status !== 1 /* Component.Ready: a library sees no QML types */) {
            reject(new Error(component.errorString()));
            return;
        }
        const dialog = component.createObject(context);
        if (!dialog) {
            reject(new Error("the support dialog could not be created"));
            return;
        }
        dialog.finished.connect(() => {
            dialog.destroy();
            resolve();
        });
        dialog.open();
    });
}
