import QtQuick
import Tovra.Pages.Brand
import Tovra.Views

// A small rounded chip: an icon and a bold label in the accent blue on a faint
// blue ground with a blue border. It only shows its inputs.
Rectangle {
    id: chip

    // A "Material Icons" glyph name.
    property string icon
    property string label

    implicitWidth: row.implicitWidth + 20
    implicitHeight: Math.max(28, row.implicitHeight + 10)
    radius: height / 2
    color: ShellTheme.atOpacity(ShellTheme.actionBlue, 0.08)
    border.width: 1
    border.color: ShellTheme.atOpacity(ShellTheme.actionBlue, 0.28)

    Row {
        id: row

        anchors.centerIn: parent
        spacing: 5

        KitIcon {
            objectName: "softChipIcon"
            anchors.verticalCenter: parent.verticalCenter
            name: chip.icon
            size: 14
            color: ShellTheme.actionTextColor
        }
        Text {
            objectName: "softChipLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label
            font.pixelSize: ShellTexts.px(12)
            font.weight: Font.Bold
            color: ShellTheme.actionTextColor
        }
    }
}
