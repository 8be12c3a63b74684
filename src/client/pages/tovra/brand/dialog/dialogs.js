.pragma library

// Shows a shell dialog (a TovraModalDialog, from its component's URL) over
// the window of `context` (any item in it), with the given properties. The
// promise settles with the dialog's result once it has closed (undefined
// when it was dismissed) and the dialog is destroyed then. `created`, when
// given, receives the dialog once it exists.
function showDialog(url, context, properties, created) {
    return new Promise((resolve, reject) => {
        const component = Qt.createComponent(url);
        if (component.status !== 1 /* Component.Ready: a library sees no QML types */) {
            reject(new Error(component.errorString()));
            return;
        }
        const dialog = component.createObject(context, properties || {});
        if (!dialog) {
            reject(new Error("the dialog could not be created"));
            return;
        }
        if (created)
            created(dialog);
        dialog.finished.connect(result => {
            dialog.destroy();
            resolve(result);
        });
        dialog.open();
    });
}
