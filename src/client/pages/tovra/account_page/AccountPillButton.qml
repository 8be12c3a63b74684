import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.AccountPage

// A small tonal pill with an icon and a text in the accent colour; muted and
// inert without an action.
AbstractButton {
    id: pill

    property string iconName
    property color accentColor: ShellTheme.brandGreen
    property var pressAction: null
    readonly property color shown: enabled ? ShellTheme.accountAccentColor(accentColor)
                                           : ShellTheme.atOpacity(ShellTheme.onSurfaceVariant, 0.5)

    enabled: pressAction !== null
    implicitHeight: 30
    implicitWidth: row.implicitWidth + 20
    onClicked: if (pill.pressAction) pill.pressAction()

    background: Rectangle {
        radius: height / 2
        color: ShellTheme.atOpacity(pill.shown, 0.12)
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 4
            Label {
                text: pill.iconName
                font.family: "Material Icons"
                font.pixelSize: 15
                color: pill.shown
                anchors.verticalCenter: parent.verticalCenter
            }
            Label {
                text: pill.text
                font.pixelSize: ShellTexts.px(12)
                font.weight: 700
                color: pill.shown
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
