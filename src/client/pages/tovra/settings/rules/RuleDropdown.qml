import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Settings
import "qrc:/Tovra/Pages/Brand/dialog/dialogs.js" as Dialogs

// A picker box: its label in small type above the entry of the current value
// (the first option when no option has it), written as the label, two spaces
// and the description. A tap opens the options dialog; a row picked there is
// reported through `picked`, also when it is the current value.
AbstractButton {
    id: dropdown

    property string label
    property var value
    // [{value, label, description}]
    property var options: []

    signal picked(var value)

    // Opens the options dialog; its choice, if any, comes back as `picked`.
    // The dialog belongs to the dropdown: a dropdown that goes away while it
    // is open takes it along, and nothing is reported. The dialog, once made.
    function openPicker() {
        let made = null;
        Dialogs.showDialog(Qt.resolvedUrl("RuleOptionsDialog.qml"), dropdown, {
            title: dropdown.label,
            value: dropdown.value,
            options: dropdown.options
        }, dialog => {
            made = dialog;
            // Told as the dialog closes, before it is destroyed.
            dialog.finished.connect(choice => {
                if (choice !== undefined)
                    dropdown.picked(choice.value);
            });
        });
        return made;
    }

    implicitWidth: 280
    implicitHeight: 58
    focusPolicy: Qt.TabFocus

    background: Rectangle {
        radius: 14
        color: ShellTheme.fieldColor
        border.width: dropdown.visualFocus ? 1.4 : 1
        border.color: dropdown.visualFocus ? ShellTheme.brandGreen : ShellTheme.lineColor
    }

    contentItem: RowLayout {
        spacing: 8

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 14
            spacing: 2

            Label {
                objectName: "dropdownLabel"
                Layout.fillWidth: true
                text: dropdown.label
                elide: Text.ElideRight
                font.pixelSize: ShellTexts.px(12)
                color: ShellTheme.onSurfaceVariant
            }

            Label {
                objectName: "dropdownShown"
                Layout.fillWidth: true
                text: RuleViews.shownOption(dropdown.options, dropdown.value)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: ShellTexts.px(14)
                font.weight: Font.DemiBold
            }
        }

        Text {
            Layout.rightMargin: 12
            font.family: "Material Icons"
            font.pixelSize: 22
            text: "expand_more"
            color: ShellTheme.onSurfaceVariant
        }
    }

    onClicked: openPicker()
}
