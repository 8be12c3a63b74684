import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Auth
import Tovra.Pages.Home
import Tovra.Pages.Store
import Tovra.Pages.Support
import Tovra.Pages.Settings
import Tovra.Pages.Checkout
import Tovra.Pages.AccountPage
import Tovra.Pages

// The sidebar's way to the support chat: a glass box with the support icon
// and, when wide, its label. It only asks; the shell opens the chat.
Item {
    id: support

    property bool wide: true

    signal supportRequested

    readonly property string label: ShellTexts.tx("在线客服", "Support")
    readonly property string toolTipText: label

    implicitWidth: wide ? 168 : 54
    implicitHeight: 46

    activeFocusOnTab: true
    readonly property Item focusRingTarget: box
    Keys.onSpacePressed: support.supportRequested()
    Accessible.role: Accessible.Button
    Accessible.name: support.label
    Accessible.onPressAction: support.supportRequested()

    ShellBoxShadow {
        anchors.fill: box
        radius: box.radius
        recipe: ShellTheme.microShadow
    }

    Rectangle {
        id: box

        objectName: "supportBox"
        anchors.fill: parent
        radius: 14
        color: ShellTheme.atOpacity(ShellTheme.glassFillColor, 0.66)
        border.width: 1
        border.color: ShellTheme.atOpacity(ShellTheme.lineColor, 0.46)

        Text {
            id: icon

            objectName: "supportIcon"
            x: support.wide ? 12 : (box.width - width) / 2
            anchors.verticalCenter: parent.verticalCenter
            font.family: "Material Icons"
            font.pixelSize: 19
            text: "support_agent"
            color: ShellTheme.brandGreen
        }

        Text {
            objectName: "supportLabel"
            visible: support.wide
            anchors.left: icon.right
            anchors.leftMargin: 9
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: ShellTexts.px(12)
            font.weight: Font.DemiBold
            color: ShellTheme.onSurfaceVariant
            text: support.label
            maximumLineCount: 1
            elide: Text.ElideRight
        }

        MouseArea {
            id: pointer

            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: support.supportRequested()
        }
    }

    ToolTip.text: toolTipText
    ToolTip.visible: pointer.containsMouse
    ToolTip.delay: 500
}
