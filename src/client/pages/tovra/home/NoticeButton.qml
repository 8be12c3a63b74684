import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Home
import Tovra.Views

// A notice's button in its colour: "filled" (white label; on the brand green
// the theme's label for it), "tonal" (faint
// ground, coloured label) or "outlined". While busy a small white spinner
// stands before the label and the button is faded and takes no tap. Compact,
// on a short page, it is lower.
AbstractButton {
    id: button

    property color tone: ShellTheme.brandGreen
    property string look: "filled"
    property string iconName
    property bool busy: false
    property bool compact: false
    // A function, or null.
    property var tap: null

    enabled: !busy && typeof tap === "function"
    onClicked: tap()
    implicitHeight: compact ? 26 : 36
    implicitWidth: row.implicitWidth + (compact ? 20 : 28)
    opacity: busy ? 0.6 : 1

    background: Rectangle {
        radius: 12
        color: button.look === "filled" ? button.tone
             : button.look === "tonal" ? ShellTheme.atOpacity(button.tone, button.down ? 0.22 : 0.14) : "transparent"
        border.width: button.look === "outlined" ? 1 : 0
        border.color: button.tone
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            visible: button.look === "filled"
            color: ShellTheme.atOpacity("white", button.down ? 0.16 : 0)
        }
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            BusyIndicator {
                visible: button.busy
                running: button.busy
                width: 16
                height: 16
                anchors.verticalCenter: parent.verticalCenter
                Material.accent: "white"
            }
            KitIcon {
                visible: !button.busy && button.iconName !== ""
                anchors.verticalCenter: parent.verticalCenter
                name: button.iconName
                size: 18
                color: label.color
            }
            Label {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                font.pixelSize: ShellTexts.px(14)
                font.weight: Font.Bold
                color: button.look !== "filled" ? button.tone
                     : Qt.colorEqual(button.tone, ShellTheme.brandGreen) ? ShellTheme.onBrandColor : "white"
            }
        }
    }
}
