import QtQuick
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Settings

// The quick builder's content field: a single-line filled field with an edit
// icon. Its text lives in the controller (any object with a `text` property:
// the owner's state), so it survives this view; every edit is written there,
// and a text the owner sets there is shown.
//
// It keeps every character as typed or pasted, an input method's pieces as
// they come: the rule is checked as written when it is added, and a content
// the core cannot read is refused then with its reason, never changed here.
// A paste longer than a rule's content may be is kept out
// (ContentFieldGuard) rather than cut at the field's own limit, and one that
// brings no text says so.
XInput {
    id: input

    property QtObject controller

    // A paste was kept out: too long, or it brought no text.
    signal contentRefused()
    signal nothingPasted()

    icon: "edit"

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

    ContentFieldGuard {
        target: input.field
        onRefused: input.contentRefused()
        onNothingPasted: input.nothingPasted()
    }

    Connections {
        target: input.controller
        ignoreUnknownSignals: true

        function onTextChanged() {
            input.pull();
        }
    }
}
