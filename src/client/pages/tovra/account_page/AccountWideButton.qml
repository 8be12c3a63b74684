import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.AccountPage

// A full-width button with a centred icon and text, tinted when it can be
// pressed, muted and inert without an action.
AbstractButton {
    id: wide

    property string iconName
    property var pressAction: null
    readonly property color shown: enabled ? ShellTheme.accountAccentColor(ShellTheme.brandGreen)
                                           : ShellTheme.atOpacity(ShellTheme.onSurfaceVariant, 0.5)

    width: parent ? parent.width : implicitWidth
    implicitHeight: 50
    enabled: pressAction !== null
    onClicked: if (wide.pressAction) wide.pressAction()

    background: Rectangle {
        radius: 18
        color: ShellTheme.atOpacity(wide.shown, 0.14)
    }
    contentItem: Item {
        Row {
            anchors.centerIn: parent
            spacing: 6
            Label {
                text: wide.iconName
                font.family: "Material Icons"
                font.pixelSize: 18
                color: wide.shown
                anchors.verticalCenter: parent.verticalCenter
            }
            Label {
                text: wide.text
                font.pixelSize: ShellTexts.px(15)
                font.weight: 700
                color: wide.shown
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
