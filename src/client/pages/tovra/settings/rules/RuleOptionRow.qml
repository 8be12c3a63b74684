import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Settings

// One entry of the options dialog: its label above its description, and a
// check mark while it is the current value; a ring while the keys brought
// the focus to it.
AbstractButton {
    id: row

    // {value, label, description}
    property var option: ({})
    property bool selected: false

    signal tapped()

    implicitWidth: 320
    implicitHeight: lines.implicitHeight + 20
    focusPolicy: Qt.TabFocus

    background: Rectangle {
        objectName: "optionTint"
        radius: 10
        color: row.selected ? ShellTheme.atOpacity(ShellTheme.brandGreen, 0.10)
                            : row.hovered ? ShellTheme.atOpacity(ShellTheme.onSurface, 0.04) : "transparent"
        Behavior on color { ColorAnimation { duration: 150 } }
    }

    contentItem: RowLayout {
        spacing: 10

        ColumnLayout {
            id: lines

            Layout.fillWidth: true
            Layout.leftMargin: 12
            spacing: 2

            Label {
                objectName: "optionLabel"
                Layout.fillWidth: true
                text: row.option.label ?? ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: ShellTexts.px(14)
                font.weight: row.selected ? Font.Bold : Font.Medium
                color: row.selected ? ShellTheme.brandGreen : ShellTheme.onSurface
                Behavior on color { ColorAnimation { duration: 150 } }
            }

            Label {
                objectName: "optionDescription"
                Layout.fillWidth: true
                text: row.option.description ?? ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: ShellTexts.px(12)
                color: ShellTheme.onSurfaceVariant
            }
        }

        Text {
            objectName: "optionCheck"
            Layout.rightMargin: 12
            font.family: "Material Icons"
            font.pixelSize: 20
            text: "check"
            color: ShellTheme.brandGreen
            opacity: row.selected ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 150 } }
        }
    }

    onClicked: tapped()
}
