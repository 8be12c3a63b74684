import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Views

// A small pill of a traffic record: an icon and a value, muted.
Rectangle {
    id: chip

    // A "Material Icons" glyph name.
    property string iconName
    property string text

    implicitWidth: row.implicitWidth + 14
    implicitHeight: 22
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: ShellTheme.innerGlassColor
    border.width: 1
    border.color: ShellTheme.atOpacity(ShellTheme.lineColor, 0.5)

    Row {
        id: row

        anchors.centerIn: parent
        spacing: 3
        KitIcon {
            objectName: "usageChipIcon"
            anchors.verticalCenter: parent.verticalCenter
            name: chip.iconName
            size: 13
            color: ShellTheme.onSurfaceVariant
        }
        Label {
            objectName: "usageChipText"
            anchors.verticalCenter: parent.verticalCenter
            text: chip.text
            textFormat: Text.PlainText
            font.pixelSize: ShellTexts.px(12)
            font.weight: 600
            color: ShellTheme.onSurfaceVariant
        }
    }
}
