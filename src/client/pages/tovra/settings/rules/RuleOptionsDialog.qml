import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Settings

// The choice behind a RuleDropdown: one row per option, the current one
// marked. A row finishes it with that row's value as {value}; "取消", Escape
// or a tap outside close it without one.
TovraDialogFrame {
    id: dialog

    property var value
    // [{value, label, description}]
    property var options: []

    readonly property int selectedIndex: RuleViews.optionIndex(options, value)

    function choose(value) {
        finish({ value: value });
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
            font.pixelSize: ShellTexts.px(14)
            flat: true
            Material.foreground: ShellTheme.actionTextColor
            text: ShellTexts.tx("取消", "Cancel")
            onClicked: dialog.close()
        }
    ]
}
