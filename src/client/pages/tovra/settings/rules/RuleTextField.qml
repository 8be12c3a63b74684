import QtQuick
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Settings

// The quick builder's content field: a single-line filled field with an edit
// icon that takes printable ASCII only. Its text lives in the controller (any
// object with a `text` property: the owner's state), so it survives this view;
// every edit is written there, and a text the owner sets there is shown.
//
// A domain written in another script, for a domain kind, is kept as its ACE
// form before the other characters are dropped (RuleViews.filterContentEdit),
// so the rule matches what was written. A paste longer than a rule's content
// may be, or one that is not valid UTF-8, is kept out (ContentFieldGuard)
// rather than cut at the field's own limit.
XInput {
    id: input

    property QtObject controller
    // The selected kind's type.
    property string kind

    // A paste was kept out: too long, or not valid UTF-8.
    signal contentRefused()
    signal contentUnreadable()

    icon: "edit"

    function pull() {
        if (controller && text !== controller.text)
            text = controller.text;
    }

    Component.onCompleted: pull()
    onControllerChanged: pull()
    onTextChanged: {
        const edit = RuleViews.filterContentEdit(kind, text, field.cursorPosition);
        if (edit.text !== text) {
            // Assigning the text again comes back here, where it is then
            // written to the controller.
            text = edit.text;
            field.cursorPosition = edit.cursor;
            return;
        }
        if (controller && controller.text !== text)
            controller.text = text;
    }

    ContentFieldGuard {
        target: input.field
        onRefused: input.contentRefused()
        onUnreadable: input.contentUnreadable()
    }

    Connections {
        target: input.controller
        ignoreUnknownSignals: true

        function onTextChanged() {
            input.pull();
        }
    }
}
