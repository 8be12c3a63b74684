import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Settings

// The choice behind a RuleDropdown: one row per option, the current one
// marked. A row closes it with that row's value (`chosen`); "取消", Escape
// or a tap outside close it without one. It deletes itself once closed.
TovraDialogFrame {
    id: dialog

    property var value
    // [{value, label, description}]
    property var options: []

    // Emitted after the dialog has closed, only when a row was tapped.
    signal chosen(var value)

    readonly property int selectedIndex: RuleViews.optionIndex(options, value)
    property bool hasChoice: false
    property var choice

    function choose(value) {
        if (hasChoice)
            return;
        hasChoice = true;
        choice = value;
        close();
    }

    iconName: "tune"
    accentColor: ShellTheme.actionBlue
    maxWidth: 420
    bodyMaxHeight: 420

    Column {
        id: rows

        width: parent.width

        Repeater {
            model: dialog.options

            Column {
                required property var modelData
                required property int index

                width: rows.width

                RuleOptionRow {
                    objectName: "optionRow"
                    width: parent.width
                    option: modelData
                    selected: index === dialog.selectedIndex
                    onTapped: dialog.choose(modelData.value)
                }

                Rectangle {
                    objectName: "optionDivider"
                    visible: index < dialog.options.length - 1
                    width: parent.width
                    height: 1
                    color: ShellTheme.lineColor
                }
            }
        }
    }

    actions: [
        Button {
            objectName: "optionsCancel"
            flat: true
            Material.foreground: ShellTheme.actionTextColor
            text: ShellTexts.tx("取消", "Cancel")
            onClicked: dialog.close()
        }
    ]

    onClosed: {
        if (hasChoice)
            chosen(choice);
        destroy();
    }
}
