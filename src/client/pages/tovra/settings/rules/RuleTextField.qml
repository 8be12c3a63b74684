import QtQuick
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Settings

// The quick builder's content field: a single-line filled field with an edit
// icon that takes printable ASCII only. Its text lives in the controller (any
// object with a `text` property: the owner's state), so it survives this view;
// every edit is written there, and a text the owner sets there is shown.
XInput {
    id: input

    property QtObject controller

    icon: "edit"
    filter: ShellForms.Ascii

    function pull() {
        if (controller && text !== controller.text)
            text = controller.text;
    }

    Component.onCompleted: pull()
    onControllerChanged: pull()
    onTextChanged: {
        if (controller && controller.text !== text)
            controller.text = text;
    }

    Connections {
        target: input.controller
        ignoreUnknownSignals: true

        function onTextChanged() {
            input.pull();
        }
    }
}
