import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tovra.Views

// A chip with a label and a delete action (the cross at its end). Its look
// does not depend on `type`.
Rectangle {
    id: chip

    property string label
    property int type: Enums.ChipType.delete_

    signal deleted()

    readonly property KitPalette colors: KitPalette {
        primary: chip.Material.accent
        surface: chip.Material.background
        dark: chip.Material.theme === Material.Dark
    }

    implicitWidth: row.implicitWidth + 8
    implicitHeight: 32
    radius: 8
    color: "transparent"
    border.width: 1
    border.color: colors.outlineVariant
    antialiasing: true
    clip: true

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 8
        spacing: 0

        Label {
            objectName: "chipLabel"
            text: chip.label
            leftPadding: 4
            rightPadding: 4
            color: chip.colors.onSurfaceVariant
            font.pixelSize: 14
        }
        ToolButton {
            objectName: "chipDelete"
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            padding: 0
            topInset: 0
            bottomInset: 0
            contentItem: KitIcon { name: "close"; size: 18; color: chip.colors.onSurfaceVariant }
            Accessible.name: "Delete"
            onClicked: chip.deleted()
        }
    }
}
