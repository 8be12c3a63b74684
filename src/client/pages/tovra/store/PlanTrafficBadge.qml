import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Store

// A blue pill with a cloud and the plan's traffic.
Item {
    id: badge

    property string label

    implicitWidth: content.implicitWidth + 20
    implicitHeight: content.implicitHeight + 10

    Rectangle {
        anchors.fill: parent
        radius: 99
        color: ShellTheme.atOpacity(ShellTheme.actionBlue, 0.11)
        border.width: 1
        border.color: ShellTheme.atOpacity(ShellTheme.actionBlue, 0.18)
    }

    Row {
        id: content

        anchors.centerIn: parent
        spacing: 5

        Text {
            anchors.verticalCenter: parent.verticalCenter
            font.family: "Material Icons"
            font.pixelSize: 15
            text: "cloud"
            color: ShellTheme.actionTextColor
        }

        Label {
            objectName: "badgeLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: badge.label
            textFormat: Text.PlainText
            font.pixelSize: ShellTexts.px(12)
            font.weight: 700
            color: ShellTheme.actionTextColor
        }
    }
}
