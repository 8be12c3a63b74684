import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tovra.Views

// The dialog in which one entry of a list is typed: one outlined field under
// its label, checked as the user types, and "Confirm" (or Enter), which
// closes the dialog with the text once the field's check passes. The text
// is taken as typed: blanks are not trimmed.
//
//   navigator.pushRoute(addDialog, { title: "Add",
//       valueField: { label: "Value", value: "", validator: (t) => t ? "" : "Value cannot be empty" } }, done)
DialogRoute {
    id: dialog

    // {label, value, validator}: the validator gives the error text of a
    // text, or an empty text (or none) when the text is valid.
    property var valueField: ({ label: "", value: "" })
    property string errorText
    // The form checks as the user types, from the first edit or submission.
    property bool interacted: false
    readonly property alias field: field

    Flow {
        width: parent ? parent.width : 0
        spacing: 16

        Column {
            width: parent.width
            spacing: 4

            Label {
                objectName: "addDialogLabel"
                text: dialog.valueField.label || ""
                font.pixelSize: 12
                color: field.activeFocus ? dialog.Material.accent : dialog.Material.hintTextColor
            }
            TextField {
                id: field
                objectName: "addDialogField"
                width: parent.width
                text: dialog.valueField.value || ""
                focus: true
                onTextEdited: {
                    dialog.interacted = true
                    dialog.check()
                }
                onAccepted: dialog.submit()
            }
            Label {
                objectName: "addDialogError"
                visible: dialog.errorText.length > 0
                width: parent.width
                wrapMode: Text.Wrap
                text: dialog.errorText
                font.pixelSize: 12
                color: dialog.Material.color(Material.Red)
            }
        }
    }

    actions: [
        Button {
            objectName: "addDialogConfirm"
            text: L10n.texts.confirm
            flat: true
            // The field keeps the focus: a refused text is corrected in place.
            focusPolicy: Qt.NoFocus
            font.capitalization: Font.MixedCase
            onClicked: dialog.submit()
        }
    ]

    // Shows the field's error; true when there is none.
    function check() {
        const validator = valueField ? valueField.validator : null
        const error = typeof validator === "function" ? validator(field.text) : ""
        errorText = error ? String(error) : ""
        return errorText.length === 0
    }

    function submit() {
        interacted = true
        if (check())
            close(field.text)
    }

    Component.onCompleted: field.forceActiveFocus()
}
