import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand

// An order's status: its text in the status colour on a pill tinted with it.
Rectangle {
    id: chip

    property string text
    property color tone: ShellTheme.onSurfaceVariant

    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 6
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: ShellTheme.atOpacity(tone, 0.12)

    Label {
        id: label

        objectName: "statusChipText"
        anchors.centerIn: parent
        text: chip.text
        textFormat: Text.PlainText
        font.pixelSize: ShellTexts.px(12)
        font.weight: 700
        color: chip.tone
    }
}
